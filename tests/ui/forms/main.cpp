#include "ui/ui_test_support.h"

int main(int argc, char** argv) {
    return runUiTests(argc, argv);
}
