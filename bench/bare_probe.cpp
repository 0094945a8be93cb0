// Bare probe: an empty main linked with the demo's libraries, for what loading
// them alone costs in start-up time and resident memory.
int main() {
  return 0;
}
