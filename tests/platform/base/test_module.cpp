// A library the loader tests open by absolute path.
extern "C" int vorn_test_module_answer() { return 42; }
