/*
 * Checks the host's text and window arithmetic without starting a program or opening a window.
 * Arguments go from UTF-16 to UTF-8 under a length limit and with the program name dropped; window
 * geometry is scaled from 96 dpi, and a theme setting is turned into a title bar choice.
 */
#include "host_text.h"
#include "window_metrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::argumentsAfterProgramName;
using host::utf16ToUtf8;

TEST(HostText, ConvertsUtf16ToUtf8) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // One unpaired surrogate empties the whole text, even the valid letter before it. Some
    // literals are split because a hex escape takes in every hex digit that follows, and c, a and
    // b are such digits.
    const Case cases[] = {
        {u"", ""},
        {u"--caixa", "--caixa"},
        {u"p\u00e3o a\u00e7\u00facar",
         "p\xc3\xa3o a\xc3\xa7\xc3\xba"
         "car"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F35E", "\xf0\x9f\x8d\x9e"},  // a surrogate pair
        {u"a\xD83C", ""},                     // lead surrogate at the end
        {u"\xDF5E"
         u"b",
         ""},  // trail surrogate alone
        {u"\xD83C"
         u"x",
         ""},  // lead surrogate before a plain unit
    };
    for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(c.text.c_str()), c.expected);
    EXPECT_EQ(utf16ToUtf8(nullptr), "");
}

TEST(HostText, CutsLongArgumentsBeforeConverting) {
    // Compared with == so a failure does not print 32 KB of text.
    const std::u16string longText(40000, u'a');
    EXPECT_TRUE(utf16ToUtf8(longText.c_str()) == std::string(32767, 'a'));

    // The limit is 32767 UTF-16 units: 32765 letters and a pair just fill it, while with 32766
    // letters only the first half of the pair fits.
    const std::u16string pairAtTheEnd = std::u16string(32765, u'a') + u"\U0001F35E";
    EXPECT_TRUE(utf16ToUtf8(pairAtTheEnd.c_str()) == std::string(32765, 'a') + "\xf0\x9f\x8d\x9e");
    // A pair split by the cut leaves an unpaired surrogate: the whole text is invalid.
    const std::u16string pairAcrossTheCut = std::u16string(32766, u'a') + u"\U0001F35E";
    EXPECT_EQ(utf16ToUtf8(pairAcrossTheCut.c_str()).size(), 0u);
}

TEST(HostText, SkipsTheProgramNameAndKeepsPositions) {
    // The third element is invalid and becomes an empty argument instead of vanishing, so those
    // after it keep their places.
    const char16_t* elements[] = {u"C:\\PDV\\quamira_pdv.exe", u"--modo", u"a\xD800", u"duas palavras"};
    EXPECT_EQ(argumentsAfterProgramName(4, elements),
              (std::vector<std::string>{"--modo", "", "duas palavras"}));
    EXPECT_TRUE(argumentsAfterProgramName(1, elements).empty());
    EXPECT_TRUE(argumentsAfterProgramName(0, nullptr).empty());
}

TEST(WindowMetrics, ScalesTheLogicalGeometryByDpi) {
    struct Case {
        unsigned dpi;
        host::ScaledRect expected;
    };
    // Each value is multiplied by dpi ÷ 96 and loses its fraction: at 120 dpi 10 becomes 12.5 and
    // then 12, at 168 dpi 17.5 and then 17.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::scaleForDpi(10, 10, 1280, 720, c.dpi), c.expected) << c.dpi;
}

TEST(WindowMetrics, DarkTitleBarOnlyWhenAppsUseTheDarkTheme) {
    EXPECT_EQ(host::darkTitleBarFor(0u), true);
    EXPECT_EQ(host::darkTitleBarFor(1u), false);
    EXPECT_EQ(host::darkTitleBarFor(2u), false);
    // With no setting to read, the answer is no choice at all rather than light.
    EXPECT_EQ(host::darkTitleBarFor(std::nullopt), std::nullopt);
}

}  // namespace
