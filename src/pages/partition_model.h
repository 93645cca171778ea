// The partitions found so far, as a model over a copy taken from the
// search worker: the worker keeps appending to its own list meanwhile.
// Row 0 is the column-header entry (no file system), as on the other lists.
#pragma once

#include "pages/record_model.h"
#include "partition/partition_item.h"

class partition_model_c : public record_model<partition_item_s, QList<partition_item_s>> {
public:
    partition_model_c(QList<partition_item_s> found, QObject* parent = nullptr)
        : record_model(with_header(std::move(found)), parent)
    {
    }

private:
    static QList<partition_item_s> with_header(QList<partition_item_s> found)
    {
        found.prepend(partition_item_s{});
        return found;
    }
};
