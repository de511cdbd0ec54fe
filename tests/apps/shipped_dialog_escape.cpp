// Esc in the dialog as shipped, after a failure that cannot continue, closes the program.
// EXPECT_EXIT_CODE 1
// EXPECT_LINE continue greyed: yes
// EXPECT_LINE action: close, from the dialog: yes
// EXPECT_NOWHERE action: restart
#include "ShippedDialog.h"

constinit const jov::CrashSettings jov::ProgramCrashSettings = shippeddialog::Settings();

int main() {
    return shippeddialog::Main(shippeddialog::Escape);
}
