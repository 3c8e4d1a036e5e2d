#include "ui/Coretexts.h"

#include <QCoreApplication>
#include <cctype>
#include <optional>
#include <string_view>

#include "support/Displaytext.h"

namespace {

// One text the core writes. Each "%N" of source is an argument of one kind, in order:
//   'p'  a path, a name or a text from outside (shown escaped)
//   'n'  a number (digits, maybe a leading minus)
//   't'  another text of the core (translated in turn; escaped when it is none)
struct Template {
    const char* source;
    const char* kinds;
};

// clang-format off
const Template kTemplates[] = {
    // Opening an archive and reading its entries.
    {QT_TRANSLATE_NOOP("CoreText", "%1 does not exist"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to open %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to open %1 (%2)"), "pt"},
    {QT_TRANSLATE_NOOP("CoreText", "a folder"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a FIFO"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a device"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a socket"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a symbolic link"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "%1 is not a valid PAK file"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "No PAK file is open"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "%1 changed since it was opened"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "No entry specified"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Empty entry"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to read entry data"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "the archive is not open"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "unknown compression %1"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "offset %1 outside the file"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "size %1 larger than the file can hold"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "size %1 larger than the format allows"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "size %1 below 0"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "not enough memory"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "not enough memory for %1 bytes"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "cut short at byte %1"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "chunk length %1 out of range at byte %2"), "nn"},
    {QT_TRANSLATE_NOOP("CoreText", "the chunk at byte %1 inflates to nothing"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "inflated size %1 differs from the stored size %2"), "nn"},
    {QT_TRANSLATE_NOOP("CoreText", "the chunk at byte %1 inflates to more than %2 bytes"), "nn"},
    {QT_TRANSLATE_NOOP("CoreText", "damaged compressed data in the chunk at byte %1"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "cancelled"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Not enough memory"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "An unknown error stopped a worker"), ""},
    // Writing files.
    {QT_TRANSLATE_NOOP("CoreText", "Unable to create %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to create %1 (it is the open PAK file)"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to create %1: %2"), "pt"},
    {QT_TRANSLATE_NOOP("CoreText", "unable to create %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "it is the open PAK file"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to write %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to write %1: %2"), "pt"},
    {QT_TRANSLATE_NOOP("CoreText", "unable to write %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to open folder %1: %2"), "pt"},
    {QT_TRANSLATE_NOOP("CoreText", "Unable to create folder %1: %2"), "pt"},
    {QT_TRANSLATE_NOOP("CoreText", "No folder open"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "No file name"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Unsafe name \"%1\""), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "not a folder"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "%1 is a link or not a folder"), "p"},
    // Extraction: names that are not written, and the space they need.
    {QT_TRANSLATE_NOOP("CoreText", "a \"..\" part would lead outside the output folder"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a \":\" in a name could name a drive or stream"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a name holds a control character"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a name Windows cannot hold: %1"), "t"},
    {QT_TRANSLATE_NOOP("CoreText", "not a file name"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a control character"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a \":\" (a drive or stream name on Windows)"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a character Windows does not allow"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a name ending in a dot or space (Windows drops it)"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "a device name on Windows"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "the path names no file"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "the name cannot be extracted as it is"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "the name cannot be written as it is"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "the name holds a control character"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "an earlier entry already lands on %1"), "p"},
    {QT_TRANSLATE_NOOP("CoreText", "Not enough space in %1: the entries need %2 bytes, %3 are free"), "pnn"},
    {QT_TRANSLATE_NOOP("CoreText", "No space left in %1: %2"), "pt"},
    // The system's reasons (strerror) that a write or a read most often meets, for a system
    // that gives them in English.
    {QT_TRANSLATE_NOOP("CoreText", "Permission denied"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Operation not permitted"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "No space left on device"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Disk quota exceeded"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Read-only file system"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "No such file or directory"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "File exists"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Is a directory"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Not a directory"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Too many levels of symbolic links"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "File name too long"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "File too large"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Input/output error"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Too many open files"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Device or resource busy"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "Cannot allocate memory"), ""},
};
// clang-format on

// A template cut at its arguments: literals[i] comes before argument i, the last after all.
struct Parsed {
    const Template* source = nullptr;
    std::vector<std::string> literals;
    std::string kinds;
    size_t literalBytes = 0;
};

std::vector<Parsed> ParseTemplates() {
    std::vector<Parsed> parsed;
    for (const Template& t : kTemplates) {
        Parsed p;
        p.source = &t;
        p.kinds = t.kinds;
        const std::string text = t.source;
        std::string literal;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
                p.literalBytes += literal.size();
                p.literals.push_back(literal);
                literal.clear();
                ++i;
            } else {
                literal += text[i];
            }
        }
        p.literalBytes += literal.size();
        p.literals.push_back(literal);
        parsed.push_back(std::move(p));
    }
    return parsed;
}

const std::vector<Parsed>& Templates() {
    static const std::vector<Parsed> parsed = ParseTemplates();
    return parsed;
}

bool IsNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool HasAt(std::string_view text, size_t pos, std::string_view part) {
    return pos <= text.size() && text.size() - pos >= part.size() &&
           text.compare(pos, part.size(), part) == 0;
}

struct Match {
    const Parsed* form = nullptr;
    std::vector<std::string> args;
    size_t literalBytes = 0;
    int known = 0;  // inner core texts that are themselves templates
};

// How far a text may be taken apart: a hostile name full of ": " must not make the search
// for the best way to cut it grow without bound. Once the steps are spent the best way found
// so far stands (the first found is the greedy one: the longest arguments first).
struct Budget {
    int steps = 5000;
};
// The places an argument may end that are tried, the last first.
constexpr size_t kMaxEnds = 64;

constexpr int kMaxDepth = 4;

std::optional<Match> BestMatch(std::string_view text, int depth, Budget& budget);

int KnownInner(const Parsed& form, const std::vector<std::string>& args, int depth,
               Budget& budget) {
    int known = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (form.kinds[i] != 't') continue;
        if (const auto inner = BestMatch(args[i], depth + 1, budget)) known += 1 + inner->known;
    }
    return known;
}

// Every way to cut text into form's literals and arguments from argument `index` at `pos` on,
// the longest argument first; the best (most inner texts known) is kept in best.
void Cut(const Parsed& form, std::string_view text, size_t index, size_t pos,
         std::vector<std::string>& args, int depth, Budget& budget, std::optional<Match>& best) {
    if (--budget.steps < 0) return;
    const size_t count = form.kinds.size();
    const std::string& next = form.literals[index + 1];
    std::vector<size_t> ends;
    if (index + 1 == count) {
        if (text.size() >= pos + 1 + next.size() && HasAt(text, text.size() - next.size(), next)) {
            ends.push_back(text.size() - next.size());
        }
    } else {
        for (size_t at = text.rfind(next);
             at != std::string_view::npos && at > pos && ends.size() < kMaxEnds;
             at = text.rfind(next, at - 1)) {
            ends.push_back(at);
        }
    }
    for (size_t end : ends) {
        const std::string_view arg = text.substr(pos, end - pos);
        if (form.kinds[index] == 'n' && !IsNumber(arg)) continue;
        args.emplace_back(arg);
        if (index + 1 == count) {
            const int known = KnownInner(form, args, depth, budget);
            if (!best || known > best->known) best = Match{&form, args, form.literalBytes, known};
        } else {
            Cut(form, text, index + 1, end + next.size(), args, depth, budget, best);
        }
        args.pop_back();
        if (budget.steps < 0) return;
    }
}

std::optional<Match> BestMatch(std::string_view text, int depth, Budget& budget) {
    if (depth > kMaxDepth) return std::nullopt;
    std::optional<Match> best;
    for (const Parsed& form : Templates()) {
        const std::string& first = form.literals.front();
        const std::string& last = form.literals.back();
        if (!HasAt(text, 0, first)) continue;
        if (form.kinds.empty()) {
            if (text.size() == first.size()) return Match{&form, {}, form.literalBytes, 0};
            continue;
        }
        if (text.size() < first.size() + last.size() ||
            !HasAt(text, text.size() - last.size(), last)) {
            continue;
        }
        std::optional<Match> found;
        std::vector<std::string> args;
        Cut(form, text, 0, first.size(), args, depth, budget, found);
        if (!found) continue;
        // The template that spells out the most of the text, then the one that knows the
        // most of its inner texts.
        if (!best || found->literalBytes > best->literalBytes ||
            (found->literalBytes == best->literalBytes && found->known > best->known)) {
            best = std::move(found);
        }
    }
    return best;
}

// The translation of form with args put in, in one pass: an argument's own "%1" stays.
QString Fill(const Match& match, int depth);

QString Translated(std::string_view text, int depth) {
    Budget budget;
    if (const auto match = BestMatch(text, depth, budget)) return Fill(*match, depth);
    return QString::fromStdString(DisplayText(std::string(text)));
}

QString Fill(const Match& match, int depth) {
    const QString form = QCoreApplication::translate("CoreText", match.form->source->source);
    std::vector<QString> values;
    for (size_t i = 0; i < match.args.size(); ++i) {
        const std::string& arg = match.args[i];
        switch (match.form->kinds[i]) {
            case 't':
                // Cut anew with steps of its own: the choice above may have spent them.
                values.push_back(Translated(arg, depth + 1));
                break;
            case 'n':
                values.push_back(QString::fromStdString(arg));
                break;
            default:
                values.push_back(QString::fromStdString(DisplayText(arg)));
                break;
        }
    }
    QString out;
    for (int i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(form[i + 1].unicode() - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += form[i];
    }
    return out;
}

}  // namespace

QString CoreText(const std::string& text) {
    return Translated(text, 0);
}
