// The screenshot tools render screens, dialogs and documents to files for a look; they assert
// nothing, so they live outside the test suite. PDV_SHOTS names the folder (1 or unset: /tmp/pdv-shots).

#include "ui/ui_test_support.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("PDV_SHOTS")) qputenv("PDV_SHOTS", "1");
    return runUiTests(argc, argv);
}
