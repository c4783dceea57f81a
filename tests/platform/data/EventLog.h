/*
 * Turns the notifications of a data set into a list of names that a test can compare with the
 * order it expects. One table of slots serves both attach, which fills each slot with a handler
 * appending to log, and detach, which clears them. The handlers capture the log's address, so the
 * log must stay in place and outlive them unless detach runs first. A later attach replaces
 * whatever chain added.
 */
#pragma once

#include "platform/data/ClientDataSet.h"

#include <QStringList>
#include <utility>
#include <vector>

/// Records every event of a data set by name, in order.
struct EventLog {
    QStringList log;

    void attach(data::ClientDataSet& ds)
    {
        for (const auto& [slot, name] : eventSlots(ds)) {
            const QString n = QString::fromLatin1(name);
            *slot = [this, n](data::ClientDataSet&) { log << n; };
        }
    }

    /// Every handler of the set removed.
    static void detach(data::ClientDataSet& ds)
    {
        for (const auto& entry : eventSlots(ds))
            *entry.first = nullptr;
    }

    static std::vector<std::pair<data::ClientDataSet::Event*, const char*>> eventSlots(data::ClientDataSet& ds)
    {
        return {
            {&ds.beforeOpen, "BeforeOpen"},     {&ds.afterOpen, "AfterOpen"},       {&ds.beforeClose, "BeforeClose"},
            {&ds.afterClose, "AfterClose"},     {&ds.beforeInsert, "BeforeInsert"}, {&ds.afterInsert, "AfterInsert"},
            {&ds.beforeEdit, "BeforeEdit"},     {&ds.afterEdit, "AfterEdit"},       {&ds.beforePost, "BeforePost"},
            {&ds.afterPost, "AfterPost"},       {&ds.beforeCancel, "BeforeCancel"}, {&ds.afterCancel, "AfterCancel"},
            {&ds.beforeDelete, "BeforeDelete"}, {&ds.afterDelete, "AfterDelete"},   {&ds.beforeScroll, "BeforeScroll"},
            {&ds.afterScroll, "AfterScroll"},   {&ds.onNewRecord, "OnNewRecord"},
        };
    }

    /// Keeps logging and then runs `extra` (which may raise, as a form's handler does).
    void chain(data::ClientDataSet::Event& slot, const std::function<void(data::ClientDataSet&)>& extra)
    {
        // The copy keeps the old handler alive once slot is overwritten. The slot needs a handler
        // already, so attach comes before chain.
        auto logging = slot;
        slot = [logging, extra](data::ClientDataSet& ds) {
            logging(ds);
            extra(ds);
        };
    }

    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
};
