/*
 * Posts a floating message on dialogs of several sizes and measures where its box lands. Each case
 * shows a window, opens a dialog as its child and compares the message area with the dialog's own
 * rectangle, on both phone and wide layouts.
 */
#include "fixture.h"
#include "ui/common/pos_dialog.h"

// Floating messages over a dialog take their margins from the window the dialog was opened over
// and stay inside the dialog.
TEST(MessagePlacement, OverADialogFollowsTheWindowBelowAndStaysInside) {
    struct Case {
        QSize window;
        QSize dialog;
        bool phone;
    } cases[] = {
        {{1200, 800}, {470, 300}, false},
        {{1200, 800}, {470, 85}, false},
        {{400, 700}, {380, 85}, true},
        {{400, 700}, {380, 400}, true},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(c.window);
        window.show();
        QDialog dialog(&window);
        dialog.resize(c.dialog);
        dialog.show();
        posMessage(&dialog, "Devolução registrada.");
        PosMessageArea* area = PosMessageArea::of(&dialog, false);
        ASSERT_NE(area, nullptr);
        const QRect box = area->geometry();
        const std::string label = std::to_string(c.dialog.width()) + "x" + std::to_string(c.dialog.height());
        EXPECT_TRUE(dialog.rect().contains(box)) << label;
        EXPECT_GE(box.top(), 0) << label;
        const int side = c.phone ? PosMessageArea::phoneSideMargin : PosMessageArea::sideMargin;
        EXPECT_EQ(box.left(), side) << label;
        // QRect::right() is left + width - 1, hence the extra - 1: a box at 10 that is 450 wide
        // ends at 459, and 470 - 459 - 1 gives a gap of 10.
        EXPECT_EQ(dialog.width() - box.right() - 1, side) << label;
        // The 85 high dialogs only have to contain the box; the bottom margin is not asserted for
        // them.
        if (c.dialog.height() > 200) {
            const int bottom = c.phone ? PosMessageArea::phoneBottomMargin : PosMessageArea::bottomMargin;
            EXPECT_EQ(dialog.height() - box.bottom() - 1, bottom) << label;
        }
    }
}
