#pragma once

#include "platform/data/DataSource.h"

#include <functional>

namespace widgets {

/// The link a data-aware control holds: one data source and one field of its set, found by name
/// whenever the set opens or its fields change. The control hears what it needs through callbacks.
class FieldLink : public data::DataLink {
  public:
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    /// The field, or null when the set is closed or has no such field.
    data::Field* field() const;
    /// The control may change the field: the set is open and changeable, the field not read-only.
    bool canModify() const;

    /// The value to show changed: another row, another value, opened or closed.
    std::function<void()> onChange;
    /// The set started or stopped editing.
    std::function<void()> onEditingChanged;
    /// Write pending text into the field (before a post).
    std::function<void()> onUpdateData;
    /// The field asks for the focus.
    std::function<void()> onFocus;
    /// Pending text must be dropped (the edit was cancelled).
    std::function<void()> onCancel;

  protected:
    void activeChanged() override { changed(); }
    void dataSetChanged() override { changed(); }
    void dataSetScrolled(int) override { changed(); }
    void layoutChanged() override { changed(); }
    void recordChanged(data::Field* f) override;
    void editingChanged() override;
    void updateData() override;
    void focusControl(data::Field* f) override;
    void cancelEdit() override;
    const data::Field* watchedField() const override { return field(); }

  private:
    void changed();
    QString m_fieldName;
    mutable data::Field* m_found = nullptr;
    mutable const data::ClientDataSet* m_foundIn = nullptr;
    mutable quint64 m_generation = 0;
};

} // namespace widgets
