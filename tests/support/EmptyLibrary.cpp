// A shared library with one export and nothing else: what the load tests use
// where a library must exist but is not the one asked for.
extern "C" int RestaurolEmptyLibrary() { return 0; }
