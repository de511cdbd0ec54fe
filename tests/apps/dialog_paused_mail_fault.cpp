// A mail program that faults under the dialog's mail button costs that mail only: the dialog answers every
// click with the failure box, as for a mail program that returns an error, and the report holds the GUI
// thread again until continue lets it go.
// EXPECT_EXIT_CODE 0
// EXPECT_SOMEWHERE the GUI thread is held: yes
// EXPECT_SOMEWHERE mail: 3 of 3 clicks answered, boxes cancelled: 3
// EXPECT_SOMEWHERE the GUI thread is held again: yes
// EXPECT_SOMEWHERE continue answered: yes, the dialog gone: yes
// EXPECT_SOMEWHERE the GUI thread answers again: yes
// EXPECT_SOMEWHERE mail program calls: 3, with the GUI thread running: yes
// EXPECT_SOMEWHERE the program goes on
#include "PausedDialog.h"

constinit const jov::CrashSettings jov::ProgramCrashSettings = pauseddialog::Settings();

int main(int argc, char** argv) {
    return pauseddialog::Main(argc, argv, pauseddialog::Mail, &pauseddialog::FaultingMailProgram);
}
