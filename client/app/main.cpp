// The app's entry point: window or headless, settings, scene registry.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::puts("usage: ludobrisk [--headless]");
      return 0;
    }
  }
  std::puts("ludobrisk: nothing to show yet");
  return 0;
}
