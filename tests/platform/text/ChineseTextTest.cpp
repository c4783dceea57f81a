/*
 * Checks the character-by-character conversion between traditional and simplified Chinese, the
 * ASCII-only case folding of identifiers, and the cutting of text to a limit in Big5 bytes.
 */
#include "platform/text/Chinese.h"
#include "platform/text/Identifiers.h"
#include "platform/text/LegacyBytes.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ChineseText, ConvertsCharacterByCharacterKeepingTheLength)
{
    const QString tw = QStringLiteral("臺灣銀行 發票 ABC-123");
    const QString cn = toSimplified(tw);
    EXPECT_EQ(cn, QStringLiteral("台湾银行 发票 ABC-123"));
    EXPECT_EQ(cn.size(), tw.size());
    // First candidate: a simplified character with several traditional forms takes the first.
    EXPECT_EQ(toTraditional(QStringLiteral("银行发票")), QStringLiteral("銀行發票"));
    // Sizes are in UTF-16 units: the supplementary character counts as two, so this string is 5
    // long.
    const QString mixed = QStringLiteral("頭髮𠀀x"); // a supplementary character stays whole
    EXPECT_EQ(toSimplified(mixed).size(), mixed.size());
    EXPECT_EQ(toSimplified(QString()), QString());
}

TEST(ChineseText, IdentifiersFoldAsciiOnly)
{
    EXPECT_TRUE(sameText(u"SA", u"sa"));
    EXPECT_TRUE(sameText(u"backup.FBK", u"Backup.fbk"));
    EXPECT_FALSE(sameText(u"ＳＡ", u"ｓａ")) << "full-width letters are not ASCII";
    EXPECT_FALSE(sameText(u"臺", u"台")) << "CJK compares exactly";
    EXPECT_EQ(upperAscii(u"prod_id 品名"), QStringLiteral("PROD_ID 品名"));
    EXPECT_EQ(lowerAscii(u"CHG_USER"), QStringLiteral("chg_user"));
}

TEST(ChineseText, CutsByBig5BytesWithoutSplittingACharacter)
{
    EXPECT_EQ(big5Length(QStringLiteral("台北ab")), 6);
    // Each Chinese character takes two bytes and each ASCII letter one. A limit of 3 would end
    // inside the second character, so the cut falls back to 2 bytes.
    EXPECT_EQ(cutBig5(QStringLiteral("台北ab"), 3), QStringLiteral("台"));
    EXPECT_EQ(cutBig5(QStringLiteral("台北ab"), 4), QStringLiteral("台北"));
    EXPECT_EQ(cutBig5(QStringLiteral("ab台"), 3), QStringLiteral("ab"));
    // The limit is only a maximum: shorter text is not padded.
    EXPECT_EQ(cutBig5(QStringLiteral("ab"), 10), QStringLiteral("ab"));
}

} // namespace
