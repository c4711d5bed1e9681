/*
 * Hooks an appender onto a named log4cplus logger for as long as the object lives and turns each
 * event it is handed into a plain struct in a vector. The appender writes through a reference into
 * that vector, which belongs to the capture, so the destructor detaches it before the members go
 * away.
 */
#pragma once
// Collects the records that reach one logger, in order, for tests that
// check exact log texts.
#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn { namespace test {

struct LogRecord {
    int level;
    std::string message;
    std::string file;
    int line;
    std::string function;
};

class LogCapture {
public:
    // The comma expression runs initialize() before getInstance().
    explicit LogCapture(const std::string& loggerName)
        : m_logger((log4cplus::initialize(), log4cplus::Logger::getInstance(loggerName)))
        , m_appender(new Sink(m_records))
    {
        m_appender->setName("vorn-test-capture");
        m_logger.addAppender(m_appender);
    }
    ~LogCapture() { m_logger.removeAppender(m_appender); }

    const std::vector<LogRecord>& records() const { return m_records; }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const LogRecord& r : m_records)
            out.push_back(r.message);
        return out;
    }
    void clear() { m_records.clear(); }

private:
    class Sink : public log4cplus::Appender {
    public:
        explicit Sink(std::vector<LogRecord>& records) : m_out(records) {}
        // destructorImpl() has to run here, while the virtual close() still resolves to this
        // class.
        ~Sink() override { destructorImpl(); }
        void close() override {}

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent& e) override
        {
            m_out.push_back({e.getLogLevel(), e.getMessage(), e.getFile(), e.getLine(), e.getFunction()});
        }

    private:
        std::vector<LogRecord>& m_out;
    };

    log4cplus::Logger m_logger;
    // Declared before m_appender, so the vector outlives the capture's own hold on the sink.
    std::vector<LogRecord> m_records;
    log4cplus::SharedAppenderPtr m_appender;
};

}} // namespace vorn::test
