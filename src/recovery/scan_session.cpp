#include "recovery/scan_session.h"

#include "platform/open_bytes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Why the volume's bytes cannot be opened for reading; none when they can.
// The engine opens them again on its own thread.
std::optional<QString> read_refusal(const volume_item_s& volume)
{
    const platform::opened_bytes opened =
        platform::open_bytes(volume.volume_name.toStdString(), platform::device::generic_read);
    if (opened.bytes)
        return std::nullopt;
    return QString::fromStdString(opened.why);
}

} // namespace

scan_session::scan_session(const engine_table& table) : table_(table) {}

void scan_session::take_engine(const engine_row& row, std::unique_ptr<recovery_base_c> engine)
{
    row_ = &row;
    made_ = std::move(engine);
    engine_ = made_.get();
    // In the engine's own context: an end that comes after the engine was
    // replaced goes with it. One already handled changes nothing.
    connect(engine_, &QThread::finished, engine_, [this] {
        if (busy_)
            emit ended(finish());
    });
}

scan_start scan_session::start(const volume_item_s& volume, bool deep, const deep_scope& scope)
{
    if (busy_)
        return {scan_start::busy, {}};
    deep_ = deep;
    volume_ = volume;
    scope_ = scope;
    return start_engine();
}

scan_start scan_session::restart()
{
    if (busy_)
        return {scan_start::busy, {}};
    return start_engine();
}

scan_start scan_session::start_engine()
{
    engine_->reset();
    tree_ = {};
    if (const std::optional<QString> why = read_refusal(volume_))
        return {scan_start::unreadable, *why};
    const engine_row* row = engine_for(table_, volume_.file_system, deep_);
    if (!row)
        return {scan_start::no_engine, {}};
    take_engine(*row, row->make());
    engine_->set_scope(scope_);
    engine_->set_volume(volume_);
    requested_stop_ = stop_none;
    busy_ = true;
    engine_->start(QThread::InheritPriority);
    return {};
}

void scan_session::stop()
{
    if (busy_ && requested_stop_ != stop_abandon)
        requested_stop_ = stop_by_user;
    engine_->set_stop(stop_by_user);
}

void scan_session::abandon()
{
    if (!busy_)
        return;
    requested_stop_ = stop_abandon;
    engine_->set_stop(stop_abandon);
}

void scan_session::finish_abandoned()
{
    if (!busy_)
        return;
    engine_->set_stop(stop_abandon);
    engine_->wait();
    engine_->reset();
    requested_stop_ = stop_none;
    busy_ = false;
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
    if (!busy_)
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
        tree_ = engine_->results(listing_);
        end.found = !tree_.empty();
    }
    busy_ = false;
    return end;
}

void scan_session::hide_live(bool hide)
{
    listing_.hide_live = hide;
    if (!busy_ && !tree_.empty())
        tree_ = engine_->results(listing_);
}

void scan_session::clear(bool exporting)
{
    tree_ = {};
    if (!busy_ && !exporting)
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
    // A scan-result file holds a deep scan's results, whatever the volume holds.
    const engine_row* row = engine_for(table_, QString(), true);
    std::unique_ptr<recovery_base_c> engine = row ? row->make() : nullptr;
    const QString device = engine ? engine->read_results(QFile::encodeName(file)) : QString();
    if (device.isEmpty()) {
        error = {load_error::not_a_result, {}};
        return false;
    }
    // The whole name, with or without its trailing backslash: a part of one
    // would bind the file to whichever volume comes first. Files saved before
    // volumes were named by content hold the name after the volume's place.
    const auto named = [&](const QString& name) { return name == device || name == device + u'\\'; };
    const auto match = std::find_if(volumes.begin(), volumes.end(), [&](const volume_item_s& v) {
        return named(v.volume_name) || named(v.place_name);
    });
    if (match == volumes.end()) {
        error = {load_error::volume_absent, device};
        return false;
    }
    volume_ = *match;
    take_engine(*row, std::move(engine));
    engine_->set_volume(volume_);
    engine_->set_progress(1.0);
    tree_ = engine_->results(listing_);
    return true;
}

bool scan_session::save(const QString& file) const
{
    return engine_->save_results(QFile::encodeName(file)) == 0;
}
