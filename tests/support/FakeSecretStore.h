#pragma once
// A SecretStore in memory for tests: each request waits until the test
// answers it (AnswerNext, AnswerAll), as a real keyring answers later on
// the owner thread, or never. `available` false is a desktop without a
// keyring.
#include "settings/SecretStore.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

struct FakeSecretStore : SecretStore
{
    Availability GetAvailability() const override { return availability; }
    wxString UnavailableReason() const override { return "no keyring here"; }
    void Lookup(SecretKind kind, const wxString& name, Reply reply) override
    {
        pending.push_back({[=] {
                               SecretAnswer answer;
                               auto found = secrets.find(Key(kind, name));
                               answer.outcome = found == secrets.end() ? SecretAnswer::Outcome::NotFound
                                                                       : SecretAnswer::Outcome::Done;
                               if (found != secrets.end())
                                   answer.secret = found->second;
                               return answer;
                           },
                           reply});
    }
    void Store(SecretKind kind, const wxString& name, const wxString& secret, Reply reply) override
    {
        pending.push_back({[=] {
                               secrets[Key(kind, name)] = secret;
                               return SecretAnswer{SecretAnswer::Outcome::Done, {}, {}};
                           },
                           reply});
    }
    void Remove(SecretKind kind, const wxString& name, Reply reply) override
    {
        pending.push_back({[=] {
                               secrets.erase(Key(kind, name));
                               return SecretAnswer{SecretAnswer::Outcome::Done, {}, {}};
                           },
                           reply});
    }
    static wxString Key(SecretKind kind, const wxString& name)
    {
        return (kind == SecretKind::ProxyPassword ? "proxy:" : "account:") + name;
    }
    // Carries out the oldest request and runs its reply, as the owner
    // thread would when the keyring's answer arrives.
    void AnswerNext()
    {
        ASSERT_FALSE(pending.empty());
        Request request = std::move(pending.front());
        pending.pop_front();
        SecretAnswer answer;
        if (available) {
            answer = request.carry();
            availability = Availability::Answers;
        } else {
            answer.problem = UnavailableReason();
            availability = Availability::NoAnswer;
        }
        if (request.reply)
            request.reply(answer);
    }
    void AnswerAll()
    {
        while (!pending.empty())
            AnswerNext();
    }

    struct Request
    {
        std::function<SecretAnswer()> carry;
        Reply reply;
    };
    bool available = true;
    Availability availability = Availability::Unknown;
    std::deque<Request> pending;
    std::map<wxString, wxString> secrets;
};

