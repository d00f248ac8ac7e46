// The tool's console on POSIX systems: the streams on their descriptors, the arguments as they come.
#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string Reason(int code)
{
    // "Bad file descriptor" says nothing to someone who closed it.
    return code == EBADF ? std::string("it is closed") : std::string(std::strerror(code));
}

// The C library's standard input ends at a failed read as at the end: a folder given as standard
// input, or a closed one, would be an empty document.
class PosixInput : public std::streambuf
{
public:
    const std::string& failure() const { return m_failure; }

protected:
    int_type underflow() override
    {
        for ( ;; )
        {
            const ssize_t n = read(STDIN_FILENO, m_buf, sizeof m_buf);
            if ( n > 0 )
            {
                setg(m_buf, m_buf, m_buf + n);
                return traits_type::to_int_type(m_buf[0]);
            }
            if ( n == 0 )
                return traits_type::eof();
            if ( errno == EINTR )
                continue;
            // The stream that reads it turns bad.
            m_failure = Reason(errno);
            throw std::runtime_error(m_failure);
        }
    }

private:
    char m_buf[65536];
    std::string m_failure;
};

// The C library's standard output forgets why a write failed by the time the stream is flushed:
// an export's first block fails long before.
class PosixOutput : public std::streambuf
{
public:
    PosixOutput() { setp(m_buf, m_buf + sizeof m_buf); }
    ~PosixOutput() override { sync(); }
    const std::string& failure() const { return m_failure; }

protected:
    int_type overflow(int_type c) override
    {
        if ( sync() != 0 )
            return traits_type::eof();
        if ( c != traits_type::eof() )
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const char* p = pbase();
        while ( p < pptr() && m_failure.empty() )
        {
            const ssize_t n = write(STDOUT_FILENO, p, size_t(pptr() - p));
            if ( n > 0 )
                p += n;
            else if ( n < 0 && errno != EINTR )
                m_failure = Reason(errno);
        }
        setp(m_buf, m_buf + sizeof m_buf);
        return m_failure.empty() ? 0 : -1;
    }

private:
    char m_buf[65536];
    std::string m_failure;
};

// The process's own streams, while a Streams holds them: why they failed is asked by name.
const PosixInput* g_in = nullptr;
const PosixOutput* g_out = nullptr;

} // namespace

namespace console
{

struct Streams::Impl
{
    PosixInput in;
    PosixOutput out;
    std::streambuf* cin = nullptr;
    std::streambuf* cout = nullptr;
};


Streams::Streams() : m_impl(new Impl)
{
    m_impl->cin = std::cin.rdbuf(&m_impl->in);
    m_impl->cout = std::cout.rdbuf(&m_impl->out);
    g_in = &m_impl->in;
    g_out = &m_impl->out;
}

Streams::~Streams()
{
    std::cout.flush();
    std::cin.rdbuf(m_impl->cin);
    std::cout.rdbuf(m_impl->cout);
    g_in = nullptr;
    g_out = nullptr;
}

std::string InputFailure()
{
    return g_in ? g_in->failure() : std::string();
}

std::string OutputFailure()
{
    return g_out ? g_out->failure() : std::string();
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::FILE* OpenForReading(const std::string& path)
{
    return std::fopen(path.c_str(), "rb");
}

bool RegularFileSize(std::FILE* f, uint64_t& size)
{
    struct stat st;
    if ( fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) )
        return false;
    size = uint64_t(st.st_size);
    return true;
}

WriteRefusal ClassifyWriteRefusal(int code)
{
    if ( code == ENOENT || code == ENOTDIR )
        return WriteRefusal::Missing;
    if ( code == EACCES || code == EPERM )
        return WriteRefusal::Denied;
    return WriteRefusal::Other;
}

std::string HowToElevate(const char* tool)
{
    return std::string("run the command as root (sudo ") + tool + " import ...)";
}

SaveInProgress::SaveInProgress() = default;
SaveInProgress::~SaveInProgress() = default;

int InterruptionsWaiting()
{
    return 0;
}

} // namespace console
