#pragma once
// What Corvane's page answers on a connection (src/web/page/pairing.js), for raw clients:
// the next link of a device's hash chain over the server's nonce.
#include "phone_proof.h"
#include "raw_client.h"

#include <nlohmann/json.hpp>

#include <map>

namespace corvane::test {

// A page's chain, as pairing.js keeps it: links shown so far, and a new chain it offers.
struct TestChain {
    QByteArray id;  // hex, of its first chain
    QByteArray seed;
    QByteArray anchor;
    int used = 0;
    QByteArray nextSeed; // while it re-anchors

    explicit TestChain(const QByteArray &seedBytes)
        : id(deviceId(chainAnchor(seedBytes))), seed(seedBytes), anchor(chainAnchor(seedBytes))
    {
    }
    // The answer to a nonce, spending a link; with `steps`, the link that many below the
    // last one shown (1: the next).
    QByteArray hello(const QByteArray &nonce, const QByteArray &pair = {}, int steps = 1)
    {
        used += steps;
        return helloWith(chainLink(seed, chainLength - used), nonce, pair);
    }
    QByteArray helloWith(const QByteArray &link, const QByteArray &nonce, const QByteArray &pair = {}) const
    {
        QByteArray text = R"({"type":"hello","id":")" + id + R"(","anchor":")" + anchor.toHex() + R"(","link":")"
                          + link.toHex() + R"(","proof":")" + deviceProof(link, nonce) + '"';
        if (!nextSeed.isEmpty())
            text += R"(,"next":")" + chainAnchor(nextSeed).toHex() + '"';
        if (!pair.isEmpty())
            text += R"(,"pair":")" + pairProof(pair, nonce, deviceId(anchor)) + '"';
        return text + '}';
    }
    // The new chain was taken.
    void moveOn()
    {
        seed = nextSeed;
        anchor = chainAnchor(seed);
        nextSeed.clear();
        used = 0;
    }
};

// The chain of a device key as a page that had that key before the chains starts it.
inline TestChain &chainOf(const QByteArray &device)
{
    static std::map<QByteArray, TestChain> chains;
    auto found = chains.find(device);
    if (found == chains.end())
        found = chains.emplace(device, TestChain(deviceSecret(device))).first;
    return found->second;
}

// What the page of device key `device` answers to the server's nonce: its next link,
// and the proof of the pairing key when it has one.
inline QByteArray helloText(const QByteArray &device, const QByteArray &nonce, const QByteArray &pair = {})
{
    return chainOf(device).hello(nonce, pair);
}

// The nonce of the server's first message to a page.
inline QByteArray nonceOf(RawClient &page)
{
    QByteArray nonce;
    (void)QTest::qWaitFor(
        [&] {
            for (const QByteArray &text : page.texts()) {
                const auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
                if (message.is_object() && message.value("type", "") == "challenge")
                    nonce = QByteArray::fromStdString(message.value("nonce", ""));
            }
            return !nonce.isEmpty();
        },
        3000);
    return nonce;
}

} // namespace corvane::test
