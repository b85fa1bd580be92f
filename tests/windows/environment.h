#pragma once

#include <QList>
#include <QString>

#include <cstdlib>

// Environment variables set for one test and put back after it; set as
// UTF-16, since a name may hold what the ANSI code page cannot.
class Environment {
public:
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
            put(it->name, it->wasSet ? it->value : QString());
    }
    void set(const char* name, const QString& value)
    {
        m_saved.append({name, qEnvironmentVariable(name), qEnvironmentVariableIsSet(name)});
        put(name, value);
    }

private:
    static void put(const char* name, const QString& value)
    {
        ::_wputenv_s(QString::fromLatin1(name).toStdWString().c_str(),
                     value.toStdWString().c_str());
    }
    struct Saved {
        const char* name;
        QString value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};
