// The console hardware debugger.
namespace hw {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) { hw::console_main(argc, argv); }
