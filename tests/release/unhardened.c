/* A program linked with an executable stack, for the release check to
   refuse: check-hardening-fails.sh. */
int main(void) { return 0; }
