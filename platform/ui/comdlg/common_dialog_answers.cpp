// Answers for the headless common dialogs, and what each dialog showed.
#include "comdlg_private.h"

#include <deque>
#include <mutex>

#include "base/debug.h"
#include "base/text.h"

namespace ps::ui {

namespace {

// Keeps scripted answers and the records of shown dialogs in one process-wide store. Paths or
// cancels are queued ahead of time; a dialog takes the oldest answer, then hands back its record,
// which is logged and kept until cleared. The functions that touch either list take the one mutex
// themselves, and it is not recursive, so none of them may be called with it held.
struct Book {
    std::mutex lock;
    std::deque<std::optional<std::u16string>> answers;
    std::vector<common_dialog::Record> records;
};

Book& book()
{
    // Built on first use, which the language makes thread-safe, so no caller depends on static
    // initialisation order.
    static Book b;
    return b;
}

const char* kindName(common_dialog::Kind kind)
{
    switch (kind) {
    case common_dialog::Kind::OpenFile: return "GetOpenFileNameW";
    case common_dialog::Kind::SaveFile: return "GetSaveFileNameW";
    case common_dialog::Kind::BrowseFolder: return "SHBrowseForFolderW";
    }
    return "?";
}

}  // namespace

namespace common_dialog {

void queuePath(std::u16string windowsPath)
{
    std::lock_guard guard(book().lock);
    book().answers.emplace_back(std::move(windowsPath));
}

void queueCancel()
{
    std::lock_guard guard(book().lock);
    book().answers.emplace_back(std::nullopt);
}

void clearAnswers()
{
    std::lock_guard guard(book().lock);
    book().answers.clear();
}

std::optional<std::u16string> takeAnswer() { return detail::takeDialogAnswer(); }

std::vector<Record> records()
{
    std::lock_guard guard(book().lock);
    // The copy is made before the guard is released, so later dialogs do not change the caller's
    // list.
    return book().records;
}

void clearRecords()
{
    std::lock_guard guard(book().lock);
    book().records.clear();
}

}  // namespace common_dialog

namespace detail {

std::optional<std::u16string> takeDialogAnswer()
{
    std::lock_guard guard(book().lock);
    if (book().answers.empty()) return std::nullopt;
    auto answer = std::move(book().answers.front());
    book().answers.pop_front();
    return answer;
}

void recordDialog(const common_dialog::Record& record)
{
    std::string filters;
    // Pairs are joined flat: (Text, *.txt) and (All, *.*) become Text|*.txt|All|*.*.
    for (auto& [description, pattern] : record.filters) {
        if (!filters.empty()) filters += '|';
        filters += ps::to_utf8(description) + '|' + ps::to_utf8(pattern);
    }
    char head[96];
    std::snprintf(head, sizeof head, "%s owner=0x%llX flags=0x%X", kindName(record.kind),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record.owner)), record.flags);
    std::string line = head;
    line += " title=\"" + ps::to_utf8(record.title) + "\"";
    if (record.kind != common_dialog::Kind::BrowseFolder)
        line += " filter=\"" + filters + "\" index=" + std::to_string(record.filterIndex) + " file=\"" + ps::to_utf8(record.initialFile) + "\"";
    line += " folder=\"" + ps::to_utf8(record.initialFolder) + "\" -> ";
    // An empty answer is what marks a cancel, so a dialog that returns nothing must leave the
    // field empty.
    line += record.answer.empty() ? std::string("cancel") : "\"" + ps::to_utf8(record.answer) + "\"";
    ps::debug::write(line + "\n");
    // Locked only from here, since the formatting and the debug write above use nothing but the
    // caller's record.
    std::lock_guard guard(book().lock);
    book().records.push_back(record);
}

}  // namespace detail

}  // namespace ps::ui
