// A module as small as one can be: one entry function, for the loader's tests.
extern "C" __attribute__((visibility("default"))) int vyr_sample_answer() { return 42; }
