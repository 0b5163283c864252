#include "app/WatchRows.h"

#include <unordered_set>

namespace app {

std::optional<std::size_t> WatchRows::IndexOf(RowId id) const
{
    const auto at = indexOf_.find(id);
    if (at == indexOf_.end())
        return std::nullopt;
    return at->second;
}

WatchRow* WatchRows::Find(RowId id)
{
    const std::optional<std::size_t> index = IndexOf(id);
    return index ? &rows_[*index] : nullptr;
}

void WatchRows::Push(WatchEntry entry)
{
    const RowId id = nextId_++;
    keys_.emplace(RowKey(entry), id);
    indexOf_.emplace(id, rows_.size());
    const bool watchdog = IsOwnProgram(entry.ProgramPath);
    rows_.push_back(WatchRow{id, std::move(entry), 0, 0, RestartBudget{}, watchdog});
    if (OnAdded)
        OnAdded(rows_.size() - 1);
}

void WatchRows::Changed(std::size_t index)
{
    if (OnChanged)
        OnChanged(index);
}

std::optional<RowId> WatchRows::Add(const std::wstring& controlClass, const std::wstring& signature,
                                    const std::wstring& programPath, const std::wstring& runParams, bool enabled)
{
    std::optional<WatchEntry> entry = EntryToAdd(controlClass, signature, programPath, runParams, enabled);
    if (!entry || keys_.contains(RowKey(*entry)) || IsOwnProgram(entry->ProgramPath))
        return std::nullopt;
    Push(std::move(*entry));
    return rows_.back().Id;
}

void WatchRows::Load(const ListFileRead& read)
{
    if (read.Error != 0)
        readError_ = read.Error;
    std::unordered_set<std::wstring> present;
    for (const auto& [key, id] : keys_)
        present.insert(key);
    ListContent content = SplitListLines(read.Lines, present);
    kept_.insert(kept_.end(), content.Kept.begin(), content.Kept.end());
    keptRows_ += content.KeptRows();
    for (WatchEntry& entry : content.Rows)
        Push(std::move(entry));
}

bool WatchRows::Save(const std::wstring& fileName) const
{
    // A list that could not be read is not written over with the empty one shown instead.
    return readError_ == 0 && SaveListFile(fileName, Entries(), kept_);
}

bool WatchRows::Modify(RowId id, const std::wstring& controlClass, const std::wstring& signature,
                       const std::wstring& programPath)
{
    const std::optional<std::size_t> index = IndexOf(id);
    if (!index)
        return false;
    WatchRow& row = rows_[*index];
    // Checked and cleaned as Add does it: a row with an empty field would not come back from the
    // file, a value the file would give back cut would come back changed, and a repeat would not
    // be shown at the next start. The run parameters, the box and the options stay.
    std::optional<WatchEntry> valid =
        EntryToAdd(controlClass, signature, programPath, row.Entry.RunParams, row.Entry.Enabled);
    if (!valid || IsOwnProgram(valid->ProgramPath))
        return false;
    WatchEntry changed = std::move(*valid);
    changed.Tail = row.Entry.Tail;
    if (!FitsListValue(changed))
        return false;
    const std::wstring key = RowKey(changed), oldKey = RowKey(row.Entry);
    if (key != oldKey) {
        if (keys_.contains(key))
            return false;
        keys_.erase(oldKey);
        keys_.emplace(key, id);
    }
    row.Entry = std::move(changed);
    row.RestartCount = 0;
    // Another program, maybe: what was seen of the old one's end does not count for it.
    row.GoneSince.reset();
    row.ExitCode.reset();
    Changed(*index);
    return true;
}

void WatchRows::Remove(RowId id)
{
    const std::optional<std::size_t> index = IndexOf(id);
    if (!index)
        return;
    if (OnRemoving)
        OnRemoving(*index);
    keys_.erase(RowKey(rows_[*index].Entry));
    indexOf_.erase(id);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*index));
    for (std::size_t i = *index; i < rows_.size(); ++i)
        indexOf_[rows_[i].Id] = i;
}

void WatchRows::SetEnabled(RowId id, bool enabled)
{
    if (const std::optional<std::size_t> index = IndexOf(id); index && rows_[*index].Entry.Enabled != enabled) {
        rows_[*index].Entry.Enabled = enabled;
        if (!enabled) {
            rows_[*index].GoneSince.reset();
            rows_[*index].ExitCode.reset();
        }
        Changed(*index);
    }
}

void WatchRows::SetTail(RowId id, std::wstring tail)
{
    if (const std::optional<std::size_t> index = IndexOf(id)) {
        rows_[*index].Entry.Tail = std::move(tail);
        Changed(*index);
    }
}

int WatchRows::RaiseCount(RowId id)
{
    const std::optional<std::size_t> index = IndexOf(id);
    if (!index)
        return 0;
    const int count = ++rows_[*index].RestartCount;
    Changed(*index);
    return count;
}

std::vector<WatchEntry> WatchRows::Entries() const
{
    std::vector<WatchEntry> entries;
    entries.reserve(rows_.size());
    for (const WatchRow& row : rows_)
        entries.push_back(row.Entry);
    return entries;
}

}  // namespace app
