/* The floor's stand-in for a program start: linked statically, it costs
   only what the kernel needs to start and end a process. */
int main(void) { return 0; }
