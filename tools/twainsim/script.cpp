// Parsing the test data source's script.
#include "script.h"

#include <charconv>
#include <sstream>

namespace twainsim {
namespace {

// Turns the text of a script into a list of statements, or into one error that names the line at
// fault. Each line is trimmed, blank lines and # comments are dropped, and the rest is split into
// a first word and its arguments. A table settles the words that take no arguments and a chain of
// branches the others; one helper strips blanks and a pair of quotes, another reads decimal or hex
// integers. The first error ends the parse, so the caller gets the whole script or none of it.
std::string trim(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    std::string out(text.substr(first, last - first + 1));
    if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
    return out;
}

// The whole text must be one integer that fits 64 bits: "300" and "0x12C" both give 300, while
// "300dpi", "0x" and an empty text fail. A minus sign is accepted, so callers check the range.
bool number(std::string_view text, int64_t& value)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<std::vector<Statement>> parseScript(const std::string& text, std::string& why)
{
    static const std::pair<std::string_view, Statement::Op> kBare[] = {
        {"duplex", Statement::Duplex},         {"fail", Statement::Fail},
        {"cancel", Statement::Cancel},         {"oversize", Statement::Oversize},
        {"refuse-callback", Statement::RefuseCallback}, {"checkstatus", Statement::CheckStatus},
        {"minimize", Statement::Minimize},     {"crash", Statement::Crash},
        {"close", Statement::Close},           {"close-ok", Statement::CloseOk},
    };
    std::vector<Statement> script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto error = [&](const std::string& reason) {
        why = "line " + std::to_string(lineNumber) + ": " + reason;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::string statement = trim(line);
        if (statement.empty() || statement[0] == '#') continue;
        size_t blank = statement.find_first_of(" \t");
        std::string word = statement.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : trim(statement.substr(blank));
        // Product is the starting op, so the product branch below sets the text alone.
        Statement s{Statement::Product, {}, {}, 0, 0, 0, lineNumber};
        bool known = false;
        for (auto [name, op] : kBare)
            if (word == name) {
                if (!rest.empty()) return error("\"" + word + "\" takes nothing more");
                s.op = op;
                known = true;
            }
        // Left empty so that a word found in the table does not reach the unknown-statement error
        // at the chain's end.
        if (known) {
        } else if (word == "product") {
            if (rest.empty()) return error("product wants a name");
            s.text = rest;
        } else if (word == "maxbuf" || word == "hold") {
            s.op = word == "maxbuf" ? Statement::MaxBuf : Statement::Hold;
            if (!number(rest, s.number) || s.number < 0 || s.number > 0xFFFFFFFFll)
                return error(word + " wants a number");
        } else if (word == "set") {
            s.op = Statement::Set;
            size_t gap = rest.find_first_of(" \t");
            s.name = rest.substr(0, gap);
            s.text = gap == std::string::npos ? "" : trim(rest.substr(gap));
            if (s.name.empty()) return error("set wants FIELD VALUE");
        } else if (word == "page") {
            s.op = Statement::Page;
            // Splitting at the last blank lets the path hold blanks: "my scan.pgm 300" gives the
            // file "my scan.pgm" and 300. The upper limit matches the signed 16-bit resolution the
            // page is reported with.
            size_t gap = rest.find_last_of(" \t");
            if (gap == std::string::npos || !number(trim(rest.substr(gap)), s.number) || s.number <= 0 ||
                s.number > 32767)
                return error("page wants FILE DPI");
            s.text = trim(rest.substr(0, gap));
        } else if (word == "end") {
            s.op = Statement::End;
            std::istringstream answers(rest);
            std::string answer;
            while (answers >> answer) {
                int64_t value = 0;
                size_t equals = answer.find('=');
                if (equals == std::string::npos || !number(answer.substr(equals + 1), value))
                    return error("end wants 0x8125=V or 0x8126=V");
                std::string cap = answer.substr(0, equals);
                // A capability not named keeps 0 and a repeated one takes its last value. The cast
                // keeps the low 32 bits, so -1 becomes 0xFFFFFFFF.
                if (cap == "0x8125") s.answer8125 = static_cast<uint32_t>(value);
                else if (cap == "0x8126") s.answer8126 = static_cast<uint32_t>(value);
                else return error("end answers only 0x8125 and 0x8126");
            }
        } else {
            return error("unknown statement \"" + word + "\"");
        }
        script.push_back(std::move(s));
    }
    return script;
}

}  // namespace twainsim
