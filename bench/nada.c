/* The floor of the start-up measurements: a static program that does nothing. */
int main(void) {
  return 0;
}
