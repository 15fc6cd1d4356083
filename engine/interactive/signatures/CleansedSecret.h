#pragma once

// Secrets (passwords, key bytes) that must not outlive their use: the guards overwrite the bytes
// with OpenSSL's cleanse, which the compiler may not drop, when their scope ends.
#include <cstdint>
#include <string>
#include <vector>

#include <openssl/crypto.h>

namespace Zelk {

// Empties the text when the scope ends, its bytes overwritten first.
class CleansedOnExit
{
public:
    explicit CleansedOnExit(std::string& secret) : m_secret(secret) {}
    ~CleansedOnExit()
    {
        if (!m_secret.empty())
            OPENSSL_cleanse(m_secret.data(), m_secret.size());
        m_secret.clear();
        m_secret.shrink_to_fit();
    }
    CleansedOnExit(const CleansedOnExit&) = delete;
    CleansedOnExit& operator=(const CleansedOnExit&) = delete;

private:
    std::string& m_secret;
};

// Overwrites the bytes when the scope ends.
class CleansedBytesOnExit
{
public:
    explicit CleansedBytesOnExit(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    ~CleansedBytesOnExit()
    {
        if (!m_bytes.empty())
            OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    }
    CleansedBytesOnExit(const CleansedBytesOnExit&) = delete;
    CleansedBytesOnExit& operator=(const CleansedBytesOnExit&) = delete;

private:
    std::vector<uint8_t>& m_bytes;
};

} // namespace Zelk
