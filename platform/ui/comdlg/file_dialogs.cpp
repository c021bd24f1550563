// GetOpenFileNameW and GetSaveFileNameW: the dialog is recorded with its filter, folder, file and
// flags, and the queued answer is checked as the dialog would check a typed name before it is
// copied into the caller's buffer.
#include <algorithm>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "comdlg_private.h"
#include "fs/files.h"
#include "fs/folders.h"

namespace ps::ui::detail {

namespace {

thread_local DWORD t_extendedError = 0;

// The filter list ends at an empty description; a program's list is short, so a bound keeps a
// missing final terminator from running on.
constexpr size_t kMaxFilterText = 32 * 1024;

std::vector<std::pair<std::u16string, std::u16string>> readFilters(LPCWSTR filter)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (!filter) return out;
    size_t at = 0;
    while (at < kMaxFilterText && filter[at]) {
        std::u16string description(filter + at);
        at += description.size() + 1;
        std::u16string pattern(filter + at);
        bool last = pattern.empty();  // a description without its pattern ends the list
        at += pattern.size() + 1;
        out.emplace_back(std::move(description), std::move(pattern));
        if (last) break;
    }
    return out;
}

bool exists(const std::u16string& path, bool folder)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return !folder || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string folderOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Whether the dialog lets the answer through, as it checks a typed name: the folder and file that
// must exist, and the question before a save replaces a file (answered from the message-box queue).
bool acceptable(const OPENFILENAMEW& ofn, const std::u16string& path, bool save)
{
    if ((ofn.Flags & OFN_PATHMUSTEXIST) && !folderOf(path).empty() && !exists(folderOf(path), true)) return false;
    if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path, false)) return false;
    if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists(path, false)) {
        std::u16string question = path + u" already exists.\nDo you want to replace it?";
        std::u16string caption = ofn.lpstrTitle ? ofn.lpstrTitle : u"Save As";
        return MessageBoxW(ofn.hwndOwner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
    }
    return true;
}

BOOL runFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    t_extendedError = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        t_extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    common_dialog::Record record;
    record.kind = save ? common_dialog::Kind::SaveFile : common_dialog::Kind::OpenFile;
    record.owner = ofn->hwndOwner;
    record.title = ps::wview(ofn->lpstrTitle);
    record.filters = readFilters(ofn->lpstrFilter);
    record.filterIndex = ofn->nFilterIndex;
    record.initialFolder = ps::wview(ofn->lpstrInitialDir);
    record.initialFile.assign(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0'));
    record.flags = ofn->Flags;

    std::optional<std::u16string> answer = takeDialogAnswer();
    if (answer && !acceptable(*ofn, *answer, save)) answer.reset();
    if (answer && answer->size() + 1 > ofn->nMaxFile) {
        // The platform puts the size the buffer needs into its first character.
        ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(answer->size() + 1, 0xFFFF));
        t_extendedError = FNERR_BUFFERTOOSMALL;
        recordDialog(record);
        return FALSE;
    }
    if (!answer) {
        recordDialog(record);
        return FALSE;
    }
    record.answer = *answer;
    recordDialog(record);
    std::copy(answer->begin(), answer->end(), ofn->lpstrFile);
    ofn->lpstrFile[answer->size()] = 0;
    size_t nameAt = answer->find_last_of(u"\\/");
    nameAt = nameAt == std::u16string::npos ? 0 : nameAt + 1;
    size_t dot = answer->find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(nameAt, 0xFFFF));
    ofn->nFileExtension = static_cast<WORD>(std::min<size_t>(dot != std::u16string::npos && dot >= nameAt ? dot + 1 : answer->size(), 0xFFFF));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::u16string_view name = std::u16string_view(*answer).substr(nameAt);
        size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(name.begin(), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

}  // namespace

}  // namespace ps::ui::detail

extern "C" BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return ps::ui::detail::runFileDialog(ofn, false); }

extern "C" BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return ps::ui::detail::runFileDialog(ofn, true); }

extern "C" DWORD CommDlgExtendedError() { return ps::ui::detail::t_extendedError; }
