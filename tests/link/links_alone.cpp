// The entry of the link checks (tests/CMakeLists.txt): each links one room
// of the logic whole, and is never run.
int main() { return 0; }
