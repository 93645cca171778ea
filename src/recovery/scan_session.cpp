#include "recovery/scan_session.h"

#include "recovery/engine_choice.h"

#include <QFileInfo>

#include <algorithm>

bool recovery_busy = false;

scan_session::scan_session()
{
    raw_recovery_c::initialise_library();
    for (recovery_base_c* real : {static_cast<recovery_base_c*>(&fat_), static_cast<recovery_base_c*>(&exfat_),
                                  static_cast<recovery_base_c*>(&ntfs_), static_cast<recovery_base_c*>(&raw_)})
        connect(real, &QThread::finished, this, [this, real] {
            // An end already handled, or of an engine since left (a load
            // waits for an abandoned scan itself), changes nothing.
            if (real == engine_ && recovery_busy)
                emit ended(finish());
        });
}

scan_session::~scan_session()
{
    // The engines stop themselves as they go; their ends are nobody's now.
    for (QObject* real : {static_cast<QObject*>(&fat_), static_cast<QObject*>(&exfat_),
                          static_cast<QObject*>(&ntfs_), static_cast<QObject*>(&raw_)})
        disconnect(real, nullptr, this, nullptr);
}

recovery_base_c& scan_session::engine_of(engine_kind kind)
{
    switch (kind) {
    case engine_fat: return fat_;
    case engine_exfat: return exfat_;
    case engine_ntfs: return ntfs_;
    case engine_raw: return raw_;
    case engine_none: break;
    }
    return none_;
}

bool scan_session::start(const volume_item_s& volume, bool deep, const deep_scope& scope)
{
    if (recovery_busy)
        return false;
    deep_ = deep;
    volume_ = volume;
    raw_.set_scope(scope);
    return start_engine();
}

bool scan_session::restart()
{
    return !recovery_busy && start_engine();
}

bool scan_session::start_engine()
{
    engine_->reset();
    tree_ = {};
    const engine_kind kind = choose_engine(volume_.file_system, deep_);
    if (kind == engine_none)
        return false;
    kind_ = kind;
    engine_ = &engine_of(kind);
    engine_->reset();
    engine_->set_volume(volume_);
    requested_stop_ = stop_none;
    recovery_busy = true;
    engine_->start(QThread::InheritPriority);
    return true;
}

void scan_session::stop()
{
    if (recovery_busy && requested_stop_ != stop_abandon)
        requested_stop_ = stop_by_user;
    engine_->set_stop(stop_by_user);
}

void scan_session::abandon()
{
    if (!recovery_busy)
        return;
    requested_stop_ = stop_abandon;
    engine_->set_stop(stop_abandon);
}

void scan_session::finish_abandoned()
{
    if (!recovery_busy)
        return;
    engine_->set_stop(stop_abandon);
    engine_->wait();
    engine_->reset();
    requested_stop_ = stop_none;
    recovery_busy = false;
}

bool scan_session::toggle_pause()
{
    if (!engine_->isRunning())
        return false;
    engine_->set_paused(engine_->paused() != 0 ? 0 : 1);
    return true;
}

scan_end scan_session::finish()
{
    if (!recovery_busy)
        return {engine_->stop_code(), !tree_.empty(), engine_->unreadable_sectors()};
    // The finished signal comes from the engine's thread before it has
    // ended: what it wrote is ours once it has.
    engine_->wait();
    scan_end end;
    end.unreadable_sectors = engine_->unreadable_sectors();
    end.stop_code = requested_stop_ != stop_none ? requested_stop_ : engine_->stop_code();
    requested_stop_ = stop_none;
    if (end.stop_code == stop_abandon) {
        engine_->reset();
    } else {
        // A stopped scan shows how far it came.
        if (end.stop_code != stop_by_user)
            engine_->set_progress(1.0);
        build_tree();
        end.found = !tree_.empty();
    }
    recovery_busy = false;
    return end;
}

void scan_session::clear(bool exporting)
{
    tree_ = {};
    if (!recovery_busy && !exporting)
        engine_->reset();
}

QString load_error::text(const QString& file) const
{
    switch (reason) {
    case unreadable:
        return QStringLiteral("%1 cannot be read").arg(file);
    case not_a_result:
        return QStringLiteral("%1 is not a scan-result file").arg(file);
    case volume_absent:
        break;
    }
    return QStringLiteral("the volume %1 of %2 is not present").arg(device, file);
}

bool scan_session::load(const QString& file, const QList<volume_item_s>& volumes, load_error& error)
{
    finish_abandoned();
    tree_ = {};
    engine_->reset();
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        error = {load_error::unreadable, {}};
        return false;
    }
    const QString device = raw_.read_results(file.toLocal8Bit());
    if (device.isEmpty()) {
        error = {load_error::not_a_result, {}};
        return false;
    }
    // The whole name, with or without its trailing backslash: a part of one
    // would bind the file to whichever volume comes first.
    const auto match = std::find_if(volumes.begin(), volumes.end(), [&](const volume_item_s& v) {
        return v.volume_name == device || v.volume_name == device + u'\\';
    });
    if (match == volumes.end()) {
        error = {load_error::volume_absent, device};
        return false;
    }
    volume_ = *match;
    kind_ = engine_raw;
    engine_ = &raw_;
    raw_.set_volume(volume_);
    raw_.set_progress(1.0);
    build_tree();
    return true;
}

void scan_session::build_tree()
{
    switch (kind_) {
    case engine_fat:
        tree_ = result_tree::of_entries(fat_.entries());
        break;
    case engine_exfat:
        tree_ = result_tree::of_entries(exfat_.entries());
        break;
    case engine_ntfs:
        tree_ = result_tree::of_entries(ntfs_.entries());
        break;
    case engine_raw:
        tree_ = result_tree::of_carved(raw_.found_records(), raw_.found_groups());
        break;
    case engine_none:
        tree_ = {};
        break;
    }
}

QString engine_name(engine_kind kind)
{
    switch (kind) {
    case engine_fat:
        return QStringLiteral("fat");
    case engine_exfat:
        return QStringLiteral("exfat");
    case engine_ntfs:
        return QStringLiteral("ntfs");
    case engine_raw:
        return QStringLiteral("raw");
    default:
        return QString();
    }
}
