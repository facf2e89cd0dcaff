// EXTERN and FIX.EXE: the stages start them at fixed points and rely on
// nothing they do, so they end at once with exit code 0.
int main() { return 0; }
