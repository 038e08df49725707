// Multiline text read and laid out: its format codes parsed into paragraphs of runs (height,
// width factor, obliquing, colour, face, bold and italic, lines over, under and through, stacked
// text, paragraph alignment and indents), the plain text without them (stripMTextCodes), and
// the paragraphs wrapped into lines and set into the text's columns (layOut).
#include "mtext_layout.h"

#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <optional>

namespace cad {

// ---- multiline text: parsing of the format codes ----

namespace {

struct RunFormat {
    double height = 0;       // absolute height
    double widthFactor = 1;
    double oblique = 0;
    Color color;
    bool hasColor = false;
    std::wstring font;
    bool bold = false, italic = false;
    bool underline = false;
    bool overline = false;
    bool strike = false;
    bool operator==(const RunFormat&) const = default;
};

// Stacked text: two pieces, one above the other across a bar ('/'), side by side across a
// diagonal ('#'), or above each other without a bar ('^').
struct Stack {
    std::wstring top, bottom;
    wchar_t kind = 0; // 0: no stack
};

// A run of text in one format, or a stack (its text empty).
struct Run {
    std::wstring text;
    RunFormat fmt;
    Stack stack;
    bool isStack() const { return stack.kind != 0; }
};

// Horizontal alignment of a paragraph's lines in the text's frame; justified lines but the
// paragraph's last reach from one side to the other, their blanks widened.
enum class ParaAlign { byAttachment, left, center, right, justified };

// A paragraph's indents, in text heights of the text's own height: its lines' from the left
// (the first line's from there on by firstIndent, which may be negative) and from the right.
struct ParaIndents {
    double first = 0.0, left = 0.0, right = 0.0;
};

struct Paragraph {
    std::vector<Run> runs;
    ParaAlign align = ParaAlign::byAttachment;
    ParaIndents indents;
    bool columnBreak = false; // begins a new column
};

// A number argument of a format code at i: an optional sign, digits and one
// decimal point, ending at the first character that cannot continue it. i
// moves past it; with no digits there is no number and i stays.
std::optional<double> readNumber(const std::wstring& s, std::size_t& i) {
    std::size_t j = i;
    if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) ++j;
    bool point = false;
    std::size_t digits = 0;
    for (; j < s.size(); ++j) {
        if (s[j] >= L'0' && s[j] <= L'9') ++digits;
        else if (s[j] == L'.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    std::string narrow(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(j));
    i = j;
    double v = std::strtod(narrow.c_str(), nullptr);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The ";" that closes a code's argument, taken where it follows.
void skipTerminator(const std::wstring& s, std::size_t& i) {
    if (i < s.size() && s[i] == L';') ++i;
}

// A text argument (font name, paragraph setting, stacked text): up to ";",
// which is taken, or up to the end of its group, whose "}" stays.
std::wstring readTextArg(const std::wstring& s, std::size_t& i) {
    std::size_t end = i;
    while (end < s.size() && s[end] != L';' && s[end] != L'}') ++end;
    std::wstring arg = s.substr(i, end - i);
    i = end;
    skipTerminator(s, i);
    return arg;
}

// Applies a paragraph setting ("\pxqc;", "\pi-3,l3,qr;", "\pi*,l*,r*,q*;") to a paragraph:
// its alignment and its indents ("*" sets one back to none). Tab stops and what is not known
// are passed over.
void applyParagraphSetting(const std::wstring& arg, Paragraph& para) {
    std::size_t from = 0;
    while (from <= arg.size()) {
        std::size_t comma = arg.find(L',', from);
        std::wstring item = arg.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        if (!item.empty() && item[0] == L'x') item.erase(0, 1);
        if (item.size() >= 2 && item[0] == L'q') {
            switch (item[1]) {
            case L'l':
            case L'd':
                para.align = ParaAlign::left;
                break;
            case L'j':
                para.align = ParaAlign::justified;
                break;
            case L'c':
                para.align = ParaAlign::center;
                break;
            case L'r':
                para.align = ParaAlign::right;
                break;
            case L'*':
                para.align = ParaAlign::byAttachment;
                break;
            default: break;
            }
        } else if (item.size() >= 2 && (item[0] == L'i' || item[0] == L'l' || item[0] == L'r')) {
            double& indent = item[0] == L'i'   ? para.indents.first
                             : item[0] == L'l' ? para.indents.left
                                               : para.indents.right;
            std::size_t at = 1;
            if (item[1] == L'*') {
                indent = 0.0;
            } else if (std::optional<double> v = readNumber(item, at)) {
                // Indents beyond any frame are taken at a thousand text heights.
                indent = std::clamp(*v, -1000.0, 1000.0);
            }
        }
        if (comma == std::wstring::npos) break;
        from = comma + 1;
    }
}

// The largest size (height, width, factor) a layout takes: sums and products of a few of
// them stay finite.
constexpr double kMaxSize = 1e30;

} // namespace

double clampSize(double v) {
    return std::isfinite(v) && v > 0 ? std::min(v, kMaxSize) : 0.0;
}

namespace {

// Paragraphs of runs.
std::vector<Paragraph> parseMText(const std::wstring& s, double baseHeight) {
    std::vector<Paragraph> paras(1);
    // Groups nest at most this deep; braces beyond it are matched but keep
    // the format they open in (damaged contents may hold any number of them).
    constexpr std::size_t kMaxNesting = 256;
    std::vector<RunFormat> stack;
    std::size_t unsaved = 0;
    RunFormat cur;
    cur.height = clampSize(baseHeight);
    auto emit = [&](const std::wstring& t) {
        auto& para = paras.back().runs;
        if (para.empty() || para.back().isStack() || !(para.back().fmt == cur))
            para.push_back({L"", cur, {}});
        para.back().text += t;
    };
    // A new paragraph keeps the alignment and the indents of the one before.
    auto newParagraph = [&](bool columnBreak) {
        Paragraph next;
        next.align = paras.back().align;
        next.indents = paras.back().indents;
        next.columnBreak = columnBreak;
        paras.push_back(std::move(next));
    };
    for (std::size_t i = 0; i < s.size();) {
        wchar_t c = s[i];
        if (c == L'{') {
            if (stack.size() < kMaxNesting) stack.push_back(cur);
            else ++unsaved;
            ++i;
            continue;
        }
        if (c == L'}') {
            if (unsaved) {
                --unsaved;
            } else if (!stack.empty()) {
                cur = stack.back();
                stack.pop_back();
            }
            ++i;
            continue;
        }
        if (c == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
            wchar_t k = wchar_t(std::towlower(s[i + 2]));
            if (k == L'd') { emit(L"\u00B0"); i += 3; continue; }
            if (k == L'c') { emit(L"\u2300"); i += 3; continue; }
            if (k == L'p') { emit(L"\u00B1"); i += 3; continue; }
            if (k == L'%') { emit(L"%"); i += 3; continue; }
        }
        if (c == L'\n') {
            newParagraph(false);
            ++i;
            continue;
        }
        if (c != L'\\' || i + 1 >= s.size()) {
            emit(std::wstring(1, c));
            ++i;
            continue;
        }
        wchar_t code = s[i + 1];
        i += 2;
        switch (code) {
        case L'P': case L'X': newParagraph(false); break;
        case L'N': newParagraph(true); break;
        case L'~': emit(L" "); break;
        case L'\\': emit(L"\\"); break;
        case L'{': emit(L"{"); break;
        case L'}': emit(L"}"); break;
        case L'L': cur.underline = true; break;
        case L'l': cur.underline = false; break;
        case L'O': cur.overline = true; break;
        case L'o': cur.overline = false; break;
        case L'K':
            cur.strike = true;
            break;
        case L'k':
            cur.strike = false;
            break;
        case L'f': case L'F': {
            // "name|b1|i0|c134|p34": the face, bold and italic on or off, its character set and
            // pitch.
            std::wstring arg = readTextArg(s, i);
            cur.font = arg.substr(0, arg.find(L'|'));
            cur.bold = cur.italic = false;
            for (std::size_t bar = arg.find(L'|'); bar != std::wstring::npos; bar = arg.find(L'|', bar + 1)) {
                if (bar + 2 > arg.size()) break;
                const wchar_t key = arg[bar + 1];
                const bool on = bar + 2 < arg.size() && arg[bar + 2] == L'1';
                if (key == L'b') cur.bold = on;
                if (key == L'i') cur.italic = on;
            }
            break;
        }
        case L'H': case L'W': {
            // "\H2.5;" sets the height, "\H0.5x;" scales it; the same for the width factor.
            std::optional<double> v = readNumber(s, i);
            bool relative = i < s.size() && (s[i] == L'x' || s[i] == L'X');
            if (v && relative) ++i;
            skipTerminator(s, i);
            if (!v) break;
            double& target = code == L'H' ? cur.height : cur.widthFactor;
            double r = relative ? target * *v : *v;
            if (r > 0 && std::isfinite(r)) target = std::min(r, kMaxSize);
            break;
        }
        case L'Q': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            // The host keeps obliquing within 85 degrees either way.
            if (v) cur.oblique = std::clamp(*v, -85.0, 85.0) * kPi / 180;
            break;
        }
        case L'C': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            if (!v) break;
            // 0 (by block) and 256 (by layer) give the text's own colour back.
            int index = int(std::clamp(*v, -1.0, 257.0));
            if (index >= 1 && index <= 255) {
                cur.color = Color::fromIndex(index);
                cur.hasColor = true;
            } else if (index == 0 || index == 256) {
                cur.color = Color();
                cur.hasColor = false;
            }
            break;
        }
        case L'c': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            if (!v || *v < 0 || *v > double(0xFFFFFFFFu)) break;
            auto packed = std::uint32_t(*v);
            // The file's true colour code holds blue in the low byte.
            cur.color = Color::fromRgb(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16));
            cur.hasColor = true;
            break;
        }
        case L'A': case L'T': {
            // Vertical alignment in the line and tracking: read, not drawn.
            readNumber(s, i);
            skipTerminator(s, i);
            break;
        }
        case L'p':
            applyParagraphSetting(readTextArg(s, i), paras.back());
            break;
        case L'S': {
            // Stacked text "a/b", "a#b", "a^b": split at the first of those not escaped by
            // "\\"; without one, the text as it stands.
            std::wstring arg = readTextArg(s, i);
            Stack stack;
            std::wstring piece;
            for (std::size_t k = 0; k < arg.size(); ++k) {
                wchar_t ch = arg[k];
                if (ch == L'\\' && k + 1 < arg.size()) {
                    piece += arg[++k];
                } else if (!stack.kind && (ch == L'/' || ch == L'#' || ch == L'^')) {
                    stack.kind = ch;
                    stack.top = piece;
                    piece.clear();
                } else {
                    piece += ch;
                }
            }
            if (!stack.kind) {
                emit(piece);
                break;
            }
            stack.bottom = piece;
            paras.back().runs.push_back({L"", cur, stack});
            break;
        }
        case L'U':
            if (i < s.size() && s[i] == L'+' && i + 5 <= s.size()) {
                try {
                    emit(std::wstring(1, wchar_t(std::stoul(s.substr(i + 1, 4), nullptr, 16))));
                    i += 5;
                } catch (...) {
                }
            }
            break;
        default: emit(std::wstring(1, code)); break;
        }
    }
    return paras;
}

} // namespace

std::wstring stripMTextCodes(const std::wstring& contents) {
    std::wstring out;
    auto paras = parseMText(contents, 1.0);
    for (std::size_t p = 0; p < paras.size(); ++p) {
        if (p) out += L'\n';
        for (const auto& r : paras[p].runs) out += r.isStack() ? r.stack.top + L"/" + r.stack.bottom : r.text;
    }
    return out;
}

// ---- multiline text: layout ----

namespace {

// Widens the layout's ink box by its runs and strokes.
void addInk(MTextLayout& l) {
    l.inkLeft = l.left, l.inkBottom = l.bottom, l.inkRight = l.right, l.inkTop = l.top;
    auto add = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        l.inkLeft = std::min(l.inkLeft, x), l.inkRight = std::max(l.inkRight, x);
        l.inkBottom = std::min(l.inkBottom, y), l.inkTop = std::max(l.inkTop, y);
    };
    for (const MText::LineRun& r : l.runs) {
        TextInk ink = textInk(r.text, r.bold, r.italic);
        if (r.underline) ink.bottom = std::min(ink.bottom, -0.2);
        if (r.overline) ink.top = std::max(ink.top, 1.2);
        const double along = r.height * r.widthFactor, slant = std::tan(r.oblique);
        for (double y : {ink.bottom, ink.top})
            for (double x : {ink.left, ink.right})
                add(r.offset.x + x * along + y * r.height * slant, r.offset.y + y * r.height);
    }
    for (const Stroke& s : l.strokes) {
        add(s.from.x, s.from.y);
        add(s.to.x, s.to.y);
    }
}

// The pieces of a stack are this part of the text's height; their places, in text heights
// above the baseline: the pieces over and under a bar (and of the tolerance form), the bar,
// and the pieces beside a diagonal, which stand kDiagonalWidth text heights apart. The
// diagonal between them is a thin stroke like a slash: it leans kDiagonalRun text heights
// across, from the foot of the lower piece to the top of the upper one, in the middle of the
// room between them.
constexpr double kStackScale = 0.7;
constexpr double kStackTopAt = 0.6, kStackBottomAt = -0.4, kStackBarAt = 0.45;
constexpr double kDiagonalTopAt = 0.45, kDiagonalBottomAt = -0.25, kDiagonalWidth = 0.4, kDiagonalRun = 0.2;
// Room left on either side of a stack over a bar, in text heights.
constexpr double kStackPad = 0.1;

double pieceWidth(const std::wstring& s, const RunFormat& f) {
    return textWidth(s, f.height * kStackScale, f.widthFactor);
}

double runWidth(const Run& r) {
    if (!r.isStack()) return textWidth(r.text, r.fmt.height, r.fmt.widthFactor);
    double h = r.fmt.height, top = pieceWidth(r.stack.top, r.fmt), bottom = pieceWidth(r.stack.bottom, r.fmt);
    if (r.stack.kind == L'#') return top + kDiagonalWidth * h + bottom;
    return std::max(top, bottom) + 2 * kStackPad * h;
}

// How far a run reaches above and below its baseline.
double runAscent(const Run& r) {
    if (!r.isStack()) return r.fmt.height;
    return r.fmt.height * ((r.stack.kind == L'#' ? kDiagonalTopAt : kStackTopAt) + kStackScale);
}
double runDescent(const Run& r) {
    if (!r.isStack()) return r.fmt.height / 3;
    return r.fmt.height * -(r.stack.kind == L'#' ? kDiagonalBottomAt : kStackBottomAt);
}

// True when contents end with the code "\\<code>" (not an escaped backslash and the letter).
bool endsWithCode(const std::wstring& s, wchar_t code) {
    if (s.size() < 2 || s.back() != code) return false;
    std::size_t slashes = 0;
    for (std::size_t i = s.size() - 1; i > 0 && s[i - 1] == L'\\'; --i) ++slashes;
    return slashes % 2 == 1;
}

// Calls f for each linked column a text draws, in order, while f gives true.
template <class F> void forEachLinkedColumn(const MText& m, F&& f) {
    for (ObjectId id : m.linkedColumns) {
        const auto* t = id == m.objectId() ? nullptr : peekAs<MText>(id);
        if (!t || t->isErased() || t->columnOf != m.objectId()) continue;
        if (!f(*t)) return;
    }
}

// The contents a text lays out: its own, then those of the linked columns it draws, each
// beginning a new column (a column's text may end with its column break itself; an empty one
// adds nothing). A paragraph mark that closes a column's text ends that column: it makes no
// empty paragraph at the head of the next.
std::wstring contentsWithColumns(const MText& m) {
    std::wstring all = m.contents();
    forEachLinkedColumn(m, [&](const MText& t) {
        if (t.contents().empty()) return true;
        if (endsWithCode(all, L'P')) all.resize(all.size() - 2);
        if (!endsWithCode(all, L'N')) all += L"\\N";
        all += t.contents();
        return true;
    });
    return all;
}

// The width of one column of the older form, from where its further columns stand: the host
// writes each as a text of its own at its column's place, a column width and a gutter after the
// one before, while the width its settings give may be another (the text's whole width). 0 when
// the first linked column does not stand beyond the gutter along the text's direction, on its
// baseline: the settings' width then holds.
double linkedColumnWidth(const MText& m, double gutter) {
    double width = 0.0;
    forEachLinkedColumn(m, [&](const MText& t) {
        const Vector3d u = m.direction().normal(), v = m.normal().crossProduct(u).normal();
        const Vector3d apart = t.location() - m.location();
        const double along = apart.dotProduct(u), across = apart.dotProduct(v);
        if (std::isfinite(along) && std::isfinite(across) && along > gutter && std::fabs(across) <= 1e-6 * along)
            width = clampSize(along - gutter);
        return false;
    });
    return width;
}

// The width of one of the columns a text lays its contents out in: the settings' width, else
// the text's own, else (the older form) where its further columns stand. 0 when it has none.
double columnWidthOf(const MText& m, double ownWidth) {
    const MText::Columns& cols = m.columns;
    if (cols.type != 1 && cols.type != 2) return 0.0;
    double width = clampSize(cols.width) > 0 ? clampSize(cols.width) : ownWidth;
    if (m.columnsInExtendedData)
        if (double placed = linkedColumnWidth(m, clampSize(cols.gutter)); placed > 0) width = placed;
    return width;
}

// The width a text wraps at when it lays itself out alone: its own; for a linked column of the
// older form that its main text draws in columns, the main text's column width (the width the
// file gives such a text may be the whole text's, or none), so that it measures as the column
// it stands for.
double ownWrapWidth(const MText& m) {
    if (m.isDrawnByMainText())
        if (const auto* main = peekAs<MText>(m.columnOf))
            if (double width = columnWidthOf(*main, clampSize(main->width())); width > 0) return width;
    return clampSize(m.width());
}

} // namespace

MTextLayout layOut(const MText& m) {
    const std::vector<Paragraph> paras = parseMText(contentsWithColumns(m), m.textHeight());
    const MText::Columns& cols = m.columns;
    const double baseHeight = clampSize(m.textHeight());
    const double ownWidth = ownWrapWidth(m);
    const double columnWidth = columnWidthOf(m, ownWidth);
    bool inColumns = columnWidth > 0;
    double gutter = inColumns ? clampSize(cols.gutter) : 0.0;
    double wrap = inColumns ? columnWidth : ownWidth;
    struct Line {
        std::vector<Run> runs;
        double width = 0;
        double ascent = 0, descent = 0;
        ParaAlign align = ParaAlign::byAttachment;
        bool columnBreak = false;
        double indent = 0, rightIndent = 0; // from the column's sides
        bool lastOfParagraph = false;
    };
    std::vector<Line> lines;
    for (const auto& para : paras) {
        // Indents in drawing units: the first line's, the others', the right one.
        const double left = para.indents.left * baseHeight;
        const double firstLeft = std::max(0.0, (para.indents.left + para.indents.first) * baseHeight);
        const double right = std::max(0.0, para.indents.right * baseHeight);
        auto newLine = [&](double indent) {
            lines.emplace_back();
            lines.back().align = para.align;
            lines.back().indent = indent;
            lines.back().rightIndent = right;
        };
        newLine(firstLeft);
        lines.back().columnBreak = para.columnBreak;
        // Adds a piece to the line, joined to its last run where the format is the same.
        auto add = [&](const Run& r, double w) {
            Line& target = lines.back();
            if (!r.isStack() && !target.runs.empty() && !target.runs.back().isStack() &&
                target.runs.back().fmt == r.fmt)
                target.runs.back().text += r.text;
            else
                target.runs.push_back(r);
            target.width += w;
            target.ascent = std::max(target.ascent, runAscent(r));
            target.descent = std::max(target.descent, runDescent(r));
        };
        // The blanks that end the line hang past its end: taken off where it breaks.
        auto dropTrailingBlanks = [&] {
            Line& ln = lines.back();
            while (!ln.runs.empty() && !ln.runs.back().isStack()) {
                Run& last = ln.runs.back();
                std::size_t keep = last.text.find_last_not_of(L' ');
                keep = keep == std::wstring::npos ? 0 : keep + 1;
                ln.width -= textWidth(last.text.substr(keep), last.fmt.height, last.fmt.widthFactor);
                last.text.erase(keep);
                if (!last.text.empty()) break;
                ln.runs.pop_back();
            }
            ln.width = std::max(0.0, ln.width);
        };
        // A word is what stands between two break points, whatever formats its pieces are
        // in; it goes whole on the line, or on a new one when the line has no room for it.
        // The blanks after it stay on its line.
        std::vector<Run> word;
        double wordWidth = 0.0;
        auto placeWord = [&] {
            if (word.empty()) return;
            const Line& ln = lines.back();
            const double room = wrap - ln.indent - ln.rightIndent;
            if (wrap > 0 && ln.width > 0 && ln.width + wordWidth > room + 1e-9) {
                dropTrailingBlanks();
                if (lines.back().width > 0 || !lines.back().runs.empty()) newLine(std::max(0.0, left));
            }
            for (const Run& r : word) add(r, runWidth(r));
            word.clear();
            wordWidth = 0.0;
        };
        auto addToWord = [&](Run r) {
            const double w = runWidth(r);
            wordWidth += w;
            if (!r.isStack() && !word.empty() && !word.back().isStack() && word.back().fmt == r.fmt)
                word.back().text += r.text;
            else
                word.push_back(std::move(r));
        };
        for (const auto& run : para.runs) {
            if (run.isStack()) {
                addToWord(run);
                continue;
            }
            std::size_t from = 0;
            while (from < run.text.size()) {
                const wchar_t ch = run.text[from];
                if (ch == L' ') {
                    // Blanks end the word before them and follow it on its line.
                    std::size_t end = run.text.find_first_not_of(L' ', from);
                    if (end == std::wstring::npos) end = run.text.size();
                    placeWord();
                    Run blanks{run.text.substr(from, end - from), run.fmt, {}};
                    add(blanks, runWidth(blanks));
                    from = end;
                } else if (isWide(ch)) {
                    // A wide character stands as a word of its own.
                    placeWord();
                    addToWord(Run{std::wstring(1, ch), run.fmt, {}});
                    placeWord();
                    ++from;
                } else {
                    std::size_t end = from;
                    while (end < run.text.size() && run.text[end] != L' ' && !isWide(run.text[end])) ++end;
                    addToWord(Run{run.text.substr(from, end - from), run.fmt, {}});
                    from = end;
                }
            }
        }
        placeWord();
        if (lines.back().ascent == 0) {
            lines.back().ascent = baseHeight;
            lines.back().descent = baseHeight / 3;
        }
        lines.back().lastOfParagraph = true;
    }

    // Line spacing: "at least" spaces a line from the one above by what the two reach
    // below and above their baselines and a third of the text height between them, never
    // less than the text height's pitch (5/3 of it); "exactly" (style 2) by that pitch.
    const double factor = m.lineSpacingFactor();
    const double pitch = baseHeight * 5.0 / 3.0;
    auto gap = [&](const Line& above, const Line& below) {
        if (m.lineSpacingStyle == 2) return factor * pitch;
        return factor * std::max(pitch, above.descent + below.ascent + baseHeight / 3);
    };

    // Columns: a line goes on in the next column after a column break, or
    // when it would end below the column's height; static columns stop at
    // their count (the last holds the rest), dynamic ones at none.
    std::size_t maxColumns = !inColumns ? 1 : cols.type == 1 ? std::size_t(std::max(cols.count, 1)) : lines.size();
    const double definedHeight = clampSize(m.definedHeight) > 0        ? clampSize(m.definedHeight)
                                 : clampSize(m.extendedDataHeight) > 0 ? clampSize(m.extendedDataHeight)
                                                                       : clampSize(m.height());
    auto heightOf = [&](std::size_t c) {
        if (!inColumns) return 0.0;
        if (cols.type == 2 && !cols.autoHeight && c < cols.heights.size() && clampSize(cols.heights[c]) > 0)
            return clampSize(cols.heights[c]);
        return definedHeight;
    };
    // Each line's column and the depth of its baseline below the column's top.
    std::vector<std::size_t> columnOf(lines.size());
    std::vector<double> depth(lines.size());
    std::size_t column = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            depth[i] = lines[i].ascent;
        } else {
            double next = depth[i - 1] + gap(lines[i - 1], lines[i]);
            double limit = heightOf(column);
            bool full = limit > 0 && next > limit + 1e-9;
            if ((lines[i].columnBreak || full) && column + 1 < maxColumns) {
                ++column;
                depth[i] = lines[i].ascent;
            } else {
                depth[i] = next;
            }
        }
        columnOf[i] = column;
    }
    std::size_t used = column + 1;
    std::vector<double> columnHeight(used, 0.0);
    for (std::size_t i = 0; i < lines.size(); ++i) columnHeight[columnOf[i]] = depth[i];
    double total = *std::max_element(columnHeight.begin(), columnHeight.end());
    double frameHeight = total;
    if (inColumns)
        for (std::size_t c = 0; c < used; ++c) frameHeight = std::max(frameHeight, heightOf(c));

    double widest = 0;
    for (const Line& ln : lines) widest = std::max(widest, ln.indent + ln.width + ln.rightIndent);
    double boxWidth =
        inColumns ? double(used) * columnWidth + double(used - 1) * gutter : (wrap > 0 ? wrap : widest);
    double cellWidth = inColumns ? columnWidth : boxWidth;
    int attachColumn = (int(m.attachment()) - 1) % 3; // 0 left, 1 centre, 2 right
    int attachRow = (int(m.attachment()) - 1) / 3;    // 0 top, 1 middle, 2 bottom
    double boxLeft = attachColumn == 0 ? 0.0 : attachColumn == 1 ? -boxWidth / 2 : -boxWidth;
    double top = attachRow == 0 ? 0.0 : attachRow == 1 ? total / 2 : total;

    MTextLayout out;
    out.left = boxLeft;
    out.right = boxLeft + boxWidth;
    out.top = top;
    out.bottom = top - (frameHeight > 0 ? frameHeight : baseHeight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        std::size_t shown = cols.flowReversed && inColumns ? used - 1 - columnOf[i] : columnOf[i];
        double cellLeft = boxLeft + double(shown) * (columnWidth + gutter);
        int align = ln.align == ParaAlign::byAttachment                               ? attachColumn
                    : ln.align == ParaAlign::left || ln.align == ParaAlign::justified ? 0
                    : ln.align == ParaAlign::center                                   ? 1
                                                                                      : 2;
        // The line stands between its indents.
        const double room = cellWidth - ln.indent - ln.rightIndent;
        double x = cellLeft + ln.indent +
                   (align == 0   ? 0.0
                    : align == 1 ? (room - ln.width) / 2
                                 : room - ln.width);
        // A justified line but the paragraph's last spreads what room is left over its blanks
        // (those between words, not those that end it).
        double spread = 0.0;
        if (ln.align == ParaAlign::justified && !ln.lastOfParagraph && wrap > 0 && room > ln.width) {
            std::size_t blanks = 0, trailing = 0;
            for (const auto& r : ln.runs) {
                if (r.isStack()) {
                    trailing = 0;
                    continue;
                }
                for (wchar_t ch : r.text) {
                    if (ch == L' ')
                        ++blanks, ++trailing;
                    else
                        trailing = 0;
                }
            }
            if (blanks > trailing) spread = (room - ln.width) / double(blanks - trailing);
        }
        double baseline = top - depth[i];
        for (const auto& r : ln.runs) {
            MText::LineRun lr;
            lr.height = r.fmt.height;
            lr.widthFactor = r.fmt.widthFactor;
            lr.oblique = r.fmt.oblique;
            lr.color = r.fmt.color;
            lr.hasColor = r.fmt.hasColor;
            lr.font = r.fmt.font;
            lr.bold = r.fmt.bold;
            lr.italic = r.fmt.italic;
            lr.underline = r.fmt.underline;
            lr.overline = r.fmt.overline;
            lr.strikeThrough = r.fmt.strike;
            lr.column = int(columnOf[i]);
            double w = runWidth(r);
            if (!r.isStack() && spread > 0) {
                // Each word with the blank after it, the next moved on by the spread.
                std::size_t from = 0;
                while (from < r.text.size()) {
                    std::size_t blank = r.text.find(L' ', from);
                    std::size_t end = blank == std::wstring::npos ? r.text.size() : blank + 1;
                    lr.text = r.text.substr(from, end - from);
                    lr.offset = {x, baseline};
                    out.runs.push_back(lr);
                    x += textWidth(lr.text, r.fmt.height, r.fmt.widthFactor) +
                         (blank == std::wstring::npos ? 0.0 : spread);
                    from = end;
                }
                continue;
            }
            if (!r.isStack()) {
                lr.text = r.text;
                lr.offset = {x, baseline};
                if (!lr.text.empty()) out.runs.push_back(lr);
                x += w;
                continue;
            }
            // A stack: its two pieces, and its bar or diagonal.
            const double h = r.fmt.height;
            const double topWidth = pieceWidth(r.stack.top, r.fmt),
                         bottomWidth = pieceWidth(r.stack.bottom, r.fmt);
            lr.height = h * kStackScale;
            MText::LineRun upper = lr, lower = lr;
            upper.text = r.stack.top;
            lower.text = r.stack.bottom;
            Stroke bar{{}, {}, r.fmt.color, r.fmt.hasColor};
            bool drawBar = true;
            if (r.stack.kind == L'#') {
                upper.offset = {x, baseline + kDiagonalTopAt * h};
                lower.offset = {x + topWidth + kDiagonalWidth * h, baseline + kDiagonalBottomAt * h};
                const double middle = x + topWidth + kDiagonalWidth * h / 2;
                bar.from = {middle - kDiagonalRun * h / 2, baseline + kDiagonalBottomAt * h};
                bar.to = {middle + kDiagonalRun * h / 2, baseline + (kDiagonalTopAt + kStackScale) * h};
            } else {
                bool centred = r.stack.kind == L'/';
                double inner = w - 2 * kStackPad * h;
                upper.offset = {x + kStackPad * h + (centred ? (inner - topWidth) / 2 : 0.0),
                                baseline + kStackTopAt * h};
                lower.offset = {x + kStackPad * h + (centred ? (inner - bottomWidth) / 2 : 0.0),
                                baseline + kStackBottomAt * h};
                bar.from = {x + kStackPad * h / 2, baseline + kStackBarAt * h};
                bar.to = {x + w - kStackPad * h / 2, baseline + kStackBarAt * h};
                drawBar = centred;
            }
            if (!upper.text.empty()) out.runs.push_back(upper);
            if (!lower.text.empty()) out.runs.push_back(lower);
            if (drawBar) out.strokes.push_back(bar);
            x += w;
        }
    }
    addInk(out);
    return out;
}

// What a text's layout was made of, and the layout.
struct MTextLayoutMade {
    std::wstring contents;
    // Each linked column drawn: its contents and where it stands from the main text.
    std::vector<std::pair<std::wstring, Vector3d>> linked;
    double textHeight = 0, width = 0, height = 0, definedHeight = 0, extendedDataHeight = 0, spacing = 0;
    // The width it wraps at alone (a linked column's follows its main text's columns).
    double ownWidth = 0;
    int spacingStyle = 0, attachment = 0;
    MText::Columns columns;
    bool columnsInExtendedData = false;
    Vector3d direction, normal;
    MTextLayout layout;

    explicit MTextLayoutMade(const MText& m)
        : contents(m.contents()), textHeight(m.textHeight()), width(m.width()), height(m.height()),
          definedHeight(m.definedHeight), extendedDataHeight(m.extendedDataHeight), spacing(m.lineSpacingFactor()),
          spacingStyle(m.lineSpacingStyle), attachment(int(m.attachment())), columns(m.columns),
          columnsInExtendedData(m.columnsInExtendedData), direction(m.direction()), normal(m.normal()) {
        ownWidth = ownWrapWidth(m);
        forEachLinkedColumn(m, [&](const MText& t) {
            linked.emplace_back(t.contents(), t.location() - m.location());
            return true;
        });
    }

    // True when the text is still made of what this layout was made of.
    bool holdsFor(const MText& m) const {
        if (textHeight != m.textHeight() || width != m.width() || height != m.height() ||
            definedHeight != m.definedHeight || extendedDataHeight != m.extendedDataHeight ||
            spacing != m.lineSpacingFactor() || spacingStyle != m.lineSpacingStyle ||
            attachment != int(m.attachment()) || columnsInExtendedData != m.columnsInExtendedData ||
            !(columns == m.columns) || !(direction == m.direction()) || !(normal == m.normal()) ||
            contents != m.contents() || ownWidth != ownWrapWidth(m))
            return false;
        std::size_t i = 0;
        bool same = true;
        forEachLinkedColumn(m, [&](const MText& t) {
            same = i < linked.size() && linked[i].first == t.contents() &&
                   linked[i].second == t.location() - m.location();
            ++i;
            return same;
        });
        return same && i == linked.size();
    }
};

std::shared_ptr<const MTextLayout> laidOut(const MText& m) {
    std::shared_ptr<const MTextLayoutMade> made = m.layoutMade_;
    if (!made || !made->holdsFor(m)) {
        auto fresh = std::make_shared<MTextLayoutMade>(m);
        fresh->layout = layOut(m);
        made = std::move(fresh);
        m.layoutMade_ = made;
    }
    return std::shared_ptr<const MTextLayout>(made, &made->layout);
}

} // namespace cad
