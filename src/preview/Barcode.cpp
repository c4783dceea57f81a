/*
 * Turns a text into a row of equal-width modules, true for a bar and false for a space.
 * barcodeModules picks the symbology: a thirteen-digit number with a matching check digit goes to
 * ean13, other non-empty text to code128. Both helpers build the whole pattern, with its guards or
 * its start and stop symbols, but without the quiet zone. An empty result means that the text
 * cannot be encoded.
 */
#include "preview/Barcode.h"

#include <array>

namespace vellumry {

namespace {

// Bar and space widths of the Code 128 symbols 0..105, then the stop symbol.
constexpr std::array<const char*, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

// Expands run lengths into modules, starting with a bar and alternating: "212222" gives 2 bars, 1
// space, 2 bars, 2 spaces and so on, 11 modules in all.
void appendWidths(std::vector<bool>& out, const char* widths)
{
    bool bar = true;
    for (const char* w = widths; *w; ++w, bar = !bar)
        out.insert(out.end(), size_t(*w - '0'), bar);
}

bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return false;
    // Empty text is refused here, since the loop alone would accept it.
    return !text.isEmpty();
}

std::vector<bool> code128(const QString& text)
{
    std::vector<int> symbols;
    // An even run of digits packs two to a symbol (set C); anything else goes one to a symbol (set B).
    if (allDigits(text) && text.size() % 2 == 0) {
        symbols.push_back(kStartC);
        for (qsizetype i = 0; i < text.size(); i += 2)
            symbols.push_back(text.mid(i, 2).toInt());
    } else {
        symbols.push_back(kStartB);
        for (const QChar c : text) {
            if (c.unicode() < 32 || c.unicode() > 126)
                return {};
            // Set B numbers its characters from the space, so 'A' (65) is symbol 33.
            symbols.push_back(c.unicode() - 32);
        }
    }
    // The start symbol counts once and each later symbol by its position: for "12" that is 105 + 1
    // * 12 = 117, and 117 % 103 = 14.
    int check = symbols.front();
    for (size_t i = 1; i < symbols.size(); ++i)
        check += int(i) * symbols[i];
    symbols.push_back(check % 103);
    symbols.push_back(kStop);
    std::vector<bool> out;
    for (const int s : symbols)
        appendWidths(out, kCode128[size_t(s)]);
    return out;
}

// Expects exactly thirteen digits, which isEan13 has checked; digitValue gives -1 for a non-digit,
// which would index before the tables. The result has 3 + 42 + 5 + 42 + 3 = 95 modules.
std::vector<bool> ean13(const QString& digits)
{
    // The first digit is not drawn; it chooses which of the left six use the even-parity set.
    static const char* const kLeftOdd[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                           "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const kParity[] = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO", "OEOOEE",
                                          "OEEOOE", "OEEEOO", "OEOEOE", "OEOEEO", "OEEOEO"};
    std::vector<bool> out = {true, false, true};
    const int first = digits[0].digitValue();
    for (int i = 1; i <= 12; ++i) {
        const char* odd = kLeftOdd[digits[i].digitValue()];
        if (i == 7)
            out.insert(out.end(), {false, true, false, true, false});
        for (int m = 0; m < 7; ++m) {
            const bool oddBar = odd[m] == '1';
            bool bar = oddBar;
            if (i <= 6 && kParity[first][i - 1] == 'E')
                bar = odd[6 - m] == '0'; // even parity: the odd pattern mirrored and inverted
            else if (i > 6)
                bar = !oddBar; // right half: the odd pattern inverted
            out.push_back(bar);
        }
    }
    out.insert(out.end(), {true, false, true});
    return out;
}

} // namespace

bool isEan13(const QString& text)
{
    if (text.size() != 13 || !allDigits(text))
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += text[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten. For 1234567890128
    // the sum is 92, so the check digit is 10 - 2 = 8.
    return (10 - sum % 10) % 10 == text[12].digitValue();
}

std::vector<bool> barcodeModules(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Thirteen digits with a wrong check digit are still encoded, as set B symbols because their
    // count is odd.
    return isEan13(text) ? ean13(text) : code128(text);
}

} // namespace vellumry
