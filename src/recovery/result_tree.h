// The folder tree of a scan's results as plain data, in display order: "/"
// first, then every folder depth first in the engine's order, each naming its
// parent by index; and the file rows a folder lists.
#pragma once

#include "recovery/carved_origins.h"
#include "recovery/entry_tree.h"
#include "recovery/recovery_item.h"

#include <QString>

#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// How carved files are listed: under the folders their origins name, those
// without one in a folder by kind; or all in folders by kind, by number.
enum class carved_layout { by_origin, by_type };

// How carved files are listed, and whether those still on the volume are
// left out.
struct carved_listing {
    carved_layout layout = carved_layout::by_origin;
    bool hide_live = false;
};

struct result_folder {
    QString name;    // "/" for the top, else the folder's own name
    int parent = -1; // index of the parent folder; -1 for "/"
    int64_t id = -1; // the directory's key in its engine; -1 where carved
};

class result_tree {
public:
    using carved_groups = std::unordered_map<std::string, std::vector<int64_t>>;

    result_tree() = default;
    // Empty when the scan found nothing: no root entry, or neither "/" nor
    // any folder below it holds a file to show.
    static result_tree of_entries(const recovered_entries& entries);
    // "/" and one folder per group, in the container's order; or by origin,
    // where there are origins. A record marked in `hidden` (by index, when
    // given) is left out, and so is a folder left without files below it;
    // "/" stays. Empty without groups.
    static result_tree of_carved(const std::vector<raw_file_s>& records, const carved_groups& groups,
                                 const carved_origins& origins, carved_layout layout,
                                 const std::vector<uint8_t>& hidden = {});

    bool empty() const { return folders_.empty(); }
    const std::vector<result_folder>& folders() const { return folders_; }
    // "/", "/a", "/a/b" of one folder; a listing of many takes folder_paths.
    QString path(size_t index) const;
    // The file rows of folder `index` in the engine's order; none for "/" of
    // carved results or an index outside the tree.
    std::vector<recovery_item_s> rows(size_t index) const;
    // The carved files left out as hidden.
    size_t hidden() const { return hidden_; }

private:
    // What lists a folder's files: an entry of the engine's results, which
    // outlive the tree, or the indexes of the records it shows.
    using content = std::variant<std::monostate, const recovered_entry*, std::vector<int64_t>>;

    void add(result_folder folder, content what);
    // The records of `files` that are not marked in `hidden`; the others are counted.
    std::vector<int64_t> shown(const std::vector<int64_t>& files, const std::vector<uint8_t>& hidden);

    std::vector<result_folder> folders_;
    std::vector<content> contents_;
    const std::vector<raw_file_s>* records_ = nullptr;
    const carved_origins* origins_ = nullptr;
    bool renamed_ = false; // carved files listed by origin
    size_t hidden_ = 0;
};

// The paths of a tree's folders, each made once from its parent's while they
// are asked for in display order: a listing of a deep tree then costs what
// its text does, and holds one path at a time rather than every one.
class folder_paths {
public:
    explicit folder_paths(const result_tree& tree) : tree_(tree) {}
    // "/" for the top (or an index outside the tree); valid until the next call.
    const QString& of(size_t index);

private:
    struct held_folder {
        int index;
        qsizetype length; // of its path's part that its subfolders extend
    };

    const result_tree& tree_;
    QString path_;
    std::vector<held_folder> held_; // the folders along path_, the top first
};
