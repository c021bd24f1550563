// The UI script reader: one step a line, words and quoted strings, "#" comments.
#include <charconv>
#include <vector>

#include "base/message_box.h"
#include "base/text.h"
#include "ui/script_text.h"
#include "ui/ui_script.h"

namespace ps::ui::script {

namespace {

// The quoted flag outlives the quote marks so that later checks can tell a string from a bare
// word: answer cancel and answer "cancel" have the same text but take different meanings.
struct Word {
    std::string text;
    bool quoted = false;
};

// Thrown by the helpers below and caught in parse, which adds the script name and line number, so
// the text here holds only the reason. It does not derive from std::exception.
struct Failure {
    std::string what;
};

// Splits one line at spaces, tabs and carriage returns, so a script with CRLF line ends reads the
// same as one with LF. A blank or comment-only line gives an empty vector, which parse has to skip
// before calling step.
std::vector<Word> words(std::string_view line)
{
    std::vector<Word> out;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # opens a comment only where a word could start. In click 5#x it stays part of the
        // word 5#x, which then fails as a number.
        if (i >= line.size() || line[i] == '#') return out;
        if (line[i] == '"') {
            ++i;
            std::string error;
            // The index starts just after the opening quote, and the check below relies on it
            // standing past the closing one afterwards.
            auto text = script_text::readQuoted(line, i, &error);
            if (!text) throw Failure{error};
            out.push_back(Word{std::move(*text), true});
            // Without this check "a"b would quietly become two words.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') throw Failure{"a string must be followed by a space"};
            continue;
        }
        Word w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') throw Failure{"a quote inside a word"};
            w.text += line[i++];
        }
        out.push_back(std::move(w));
    }
}

// Reads a decimal or 0x number and holds it to min..max, both included. The what text names the
// value in the message, and callers rely on the range to make their narrowing casts lossless.
long long number(const Word& w, long long min, long long max, const char* what)
{
    std::string_view text = w.text;
    // Must come before text[0] is read, since that needs at least one character. A quoted "5" is
    // refused too.
    if (w.quoted || text.empty()) throw Failure{std::string(what) + " must be a number"};
    bool negative = text[0] == '-';
    // The sign comes off before the prefix test, so -0x10 is read as base 16, value 16, then
    // negated to -16.
    if (negative) text.remove_prefix(1);
    int base = 10;
    // from_chars does not accept a 0x prefix even in base 16, so it is removed by hand.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Comparing end with the end of the text rejects trailing characters, as in 12px. A lone - or
    // 0x leaves nothing to read and fails here, and so does a value too big for long long, with
    // this message and not the range one.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) throw Failure{std::string(what) + " must be a number"};
    if (negative) value = -value;
    if (value < min || value > max) throw Failure{std::string(what) + " is out of range"};
    return value;
}

// The limit is 65535, so the cast to int loses nothing; 0x3E8 and 1000 name the same control.
int controlId(const Word& w) { return static_cast<int>(number(w, 0, 0xFFFF, "the control id")); }

std::u16string quoted(const Word& w, const char* what)
{
    if (!w.quoted) throw Failure{std::string(what) + " must be a quoted string"};
    return ps::to_utf16(w.text);
}

// The counts include the verb itself, so click ID is 2. Running this before any argument is read
// keeps the w[1] to w[3] accesses in step within bounds.
void expectCount(const std::vector<Word>& w, size_t min, size_t max, const char* usage)
{
    if (w.size() < min || w.size() > max) throw Failure{std::string("usage: ") + usage};
}

struct AnswerName {
    std::string_view name;
    int id;
};
constexpr AnswerName kAnswers[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO},
                                   {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}};

// Turns the words of one line into a Step, needing at least one word. Fields that a verb does not
// use keep their defaults, and the line number is left for parse to fill in.
Step step(const std::vector<Word>& w)
{
    Step s;
    const std::string& verb = w[0].text;
    if (w[0].quoted) throw Failure{"a step starts with its name"};
    if (verb == "wait") {
        expectCount(w, 2, 3, "wait CLASS [\"TITLE\"] | wait dialog ID | wait gone ID");
        // The bare words dialog and gone are special only with a third word. To wait for a window
        // whose class is dialog and which has a title, quote the class: wait "dialog" "Title".
        if (!w[1].quoted && (w[1].text == "dialog" || w[1].text == "gone") && w.size() == 3) {
            s.action = w[1].text == "dialog" ? Action::WaitDialog : Action::WaitGone;
            s.id = controlId(w[2]);
        } else {
            s.action = Action::WaitWindow;
            s.text = ps::to_utf16(w[1].text);
            if (w.size() == 3) s.title = quoted(w[2], "the title");
        }
    } else if (verb == "click" || verb == "print" || verb == "state" || verb == "leave" || verb == "hover") {
        expectCount(w, 2, 2, verb == "click" || verb == "print" ? "click|print ID" : "state|leave|hover ID");
        s.action = verb == "click" ? Action::Click
                 : verb == "print" ? Action::Print
                 : verb == "state" ? Action::State
                 : verb == "leave" ? Action::Leave
                                   : Action::Hover;
        s.id = controlId(w[1]);
    } else if (verb == "type" || verb == "expect" || verb == "set") {
        expectCount(w, 3, 3, verb == "set" ? "set ID \"text\"" : "type|expect ID \"text\"");
        s.action = verb == "type" ? Action::Type : verb == "set" ? Action::Set : Action::Expect;
        s.id = controlId(w[1]);
        s.text = quoted(w[2], "the text");
    } else if (verb == "page") {
        expectCount(w, 2, 2, "page TEMPLATE");
        s.action = Action::Page;
        s.id = controlId(w[1]);
    } else if (verb == "spin") {
        expectCount(w, 3, 3, "spin ID up|down");
        s.action = Action::Spin;
        s.id = controlId(w[1]);
        if (w[2].quoted || (w[2].text != "up" && w[2].text != "down")) throw Failure{"usage: spin ID up|down"};
        // Up is stored as 1 and down as 0.
        s.number = w[2].text == "up" ? 1 : 0;
    } else if (verb == "scroll" || verb == "dblclick") {
        expectCount(w, 3, 3, verb == "scroll" ? "scroll ID POS" : "dblclick ID INDEX");
        s.action = verb == "scroll" ? Action::Scroll : Action::DoubleClick;
        s.id = controlId(w[1]);
        // A scroll position may be negative, an index may not; both fit in 32 bits.
        s.number = verb == "scroll" ? number(w[2], -0x7FFFFFFF, 0x7FFFFFFF, "the position") : number(w[2], 0, 0x7FFFFFFF, "the index");
    } else if (verb == "draw") {
        expectCount(w, 3, 3, "draw ID WINPATH");
        s.action = Action::Draw;
        s.id = controlId(w[1]);
        s.text = ps::to_utf16(w[2].text);
    } else if (verb == "drag") {
        expectCount(w, 4, 4, "drag ID X Y");
        s.action = Action::Drag;
        s.id = controlId(w[1]);
        s.point = POINT{static_cast<LONG>(number(w[2], -0x7FFF, 0x7FFF, "the x")), static_cast<LONG>(number(w[3], -0x7FFF, 0x7FFF, "the y"))};
    } else if (verb == "desktop") {
        expectCount(w, 4, 4, "desktop R G B");
        // The shifts bind tighter than the |, so desktop 255 128 0 gives 255 + 128 * 256 = 33023.
        s.action = Action::Desktop;
        // A colour reference: red in the low byte.
        s.number = number(w[1], 0, 255, "red") | number(w[2], 0, 255, "green") << 8 | number(w[3], 0, 255, "blue") << 16;
    } else if (verb == "key") {
        expectCount(w, 2, 2, "key NAME");
        s.action = Action::Key;
        s.text = ps::to_utf16(w[1].text);
    } else if (verb == "select") {
        expectCount(w, 3, 3, "select ID INDEX|\"text\"");
        s.action = Action::Select;
        s.id = controlId(w[1]);
        // The quotes decide the meaning: select 5 "3" looks for the text 3, while select 5 3 takes
        // index 3. hasText records which field is in use.
        if (w[2].quoted) {
            s.hasText = true;
            s.text = ps::to_utf16(w[2].text);
        } else {
            s.number = number(w[2], 0, 0x7FFFFFFF, "the index");
        }
    } else if (verb == "tick") {
        expectCount(w, 4, 4, "tick ID ROW 0|1");
        s.action = Action::Tick;
        s.id = controlId(w[1]);
        s.number = number(w[2], 0, 0x7FFFFFFF, "the row");
        // The row already occupies number, so the tick state travels as text.
        s.text = number(w[3], 0, 1, "the tick") ? u"1" : u"0";
    } else if (verb == "advance") {
        expectCount(w, 2, 2, "advance MS");
        s.action = Action::Advance;
        // The upper limit is one day, 86400000 milliseconds.
        s.number = number(w[1], 0, 24LL * 3600 * 1000, "the time");
    } else if (verb == "answer") {
        expectCount(w, 2, 2, "answer IDOK|IDCANCEL|IDYES|IDNO|\"WINPATH\"|cancel");
        s.action = Action::Answer;
        // hasText marks an answer given as a path or as cancel; otherwise number holds a button
        // id. The bare cancel is stored as empty text.
        if (w[1].quoted || w[1].text == "cancel") {
            s.hasText = true;
            s.text = w[1].quoted ? ps::to_utf16(w[1].text) : u"";
        } else {
            bool known = false;
            // Names match exactly, case included, so idok is unknown.
            for (const auto& a : kAnswers)
                if (a.name == w[1].text) {
                    s.number = a.id;
                    known = true;
                }
            if (!known) throw Failure{"unknown answer " + w[1].text};
        }
    } else if (verb == "expect-check") {
        expectCount(w, 3, 3, "expect-check ID 0|1");
        s.action = Action::ExpectCheck;
        s.id = controlId(w[1]);
        s.number = number(w[2], 0, 2, "the check state");
    } else if (verb == "snap") {
        expectCount(w, 2, 2, "snap WINPATH");
        s.action = Action::Snap;
        s.text = ps::to_utf16(w[1].text);
    } else if (verb == "close") {
        expectCount(w, 1, 1, "close");
        s.action = Action::Close;
    } else {
        throw Failure{"unknown step " + verb};
    }
    return s;
}

}  // namespace

// Reads the whole script or nothing: the first bad line drops the steps gathered so far and
// returns nullopt. A script with no steps is valid and gives an empty vector. The error pointer
// may be null and is written only on failure.
std::optional<std::vector<Step>> parse(std::string_view text, std::string_view name, std::string* error)
{
    std::vector<Step> steps;
    int lineNumber = 0;
    size_t at = 0;
    // With <= a final line without a newline is read and the loop still ends, because at then
    // becomes size + 1. Text that ends in a newline gets one extra empty line, which is skipped.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers match those in an
        // editor, starting at 1.
        ++lineNumber;
        try {
            auto w = words(line);
            if (w.empty()) continue;
            Step s = step(w);
            s.line = lineNumber;
            steps.push_back(std::move(s));
        } catch (const Failure& f) {
            if (error) *error = std::string(name) + ":" + std::to_string(lineNumber) + ": " + f.what;
            return std::nullopt;
        }
    }
    return steps;
}

}  // namespace ps::ui::script
