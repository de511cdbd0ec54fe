/* Modules whose exports forward elsewhere: to an API-set name, as later systems' kernel32 forwards its
   memory routines, and to a module not loaded yet. */
int ForwarderModuleLoaded(void) {
    return 1;
}
