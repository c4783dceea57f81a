#pragma once

#include <QString>
#include <memory>

namespace core {
class TMorvaneDataMod;
}

namespace startuptest {

/// An empty program folder of its own under the run's scratch folder, made the program folder
/// until the object goes.
class ProgramFolder {
  public:
    explicit ProgramFolder(const QString& name);
    ~ProgramFolder();
    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + '/' + name; }
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

  private:
    QString m_path;
};

/// A data module on `database`, replaced by a copy of the upgraded fixture database, installed as the program's, logged
/// in as `user`.
class DataModule {
  public:
    DataModule(const ProgramFolder& folder, const QString& database, const QString& user = QStringLiteral("SA"));
    ~DataModule();
    core::TMorvaneDataMod& dm() { return *m_dm; }

  private:
    std::unique_ptr<core::TMorvaneDataMod> m_dm;
};

} // namespace startuptest
