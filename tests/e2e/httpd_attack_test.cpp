// Hostile peers against the development server of the real executable: half a megabyte of
// request text, from this machine and from another address, and 48 peers sending heads of
// 73,000 lines. Each is answered from the head while the game keeps stepping; refused peers
// never reach the runtime. Steps are counted; a deadline only guards against a standstill.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "unit/socket_client.h"

namespace
{

// What the game writes every tick: its tick count, the requests the runtime was handed, and
// the longest time between two ticks in ms.
struct GameTicks
{
    long tick = 0, handed = 0, longest_ms = 0;
};

GameTicks game_ticks(const E2eRun &r)
{
    GameTicks t;
    sscanf(e2e_ticks_line(r).c_str(), "%ld %ld %ld", &t.tick, &t.handed, &t.longest_ms);
    return t;
}

class HttpdAttackE2e : public E2eTest
{
protected:
    int port = e2e_free_port();
    E2eOptions options()
    {
        E2eOptions o;
        o.fixture = "httpd_attack";
        o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
        return o;
    }

    // Whether the game's server takes connections and the game has stepped 120 times; when not
    // (a guard against a game that never gets there), the game is stopped.
    bool serving(pid_t pid, const E2eRun &r)
    {
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 120, 60000)) {
            return true;
        }
        kill(pid, SIGTERM);
        return false;
    }

    // The developer's ask for the boot time, as the page of the development tools asks it: the
    // answer, or "" when it could not connect.
    std::string ask_boot_time(int timeout_ms)
    {
        int s = client_connect("127.0.0.1", (uint16_t)port);
        if (s < 0) {
            return "";
        }
        client_send(s, "GET /tessar/boot/ HTTP/1.0\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n");
        std::string got = client_read_all(s, timeout_ms);
        close(s);
        return got;
    }
};

} // namespace

// A no-cors fetch of a page of any site could send 500 KB of "&" in a query; a peer of
// "/tessar/" repeated, or of 510,000 slashes and one byte that is not ASCII before ".rb", to
// reach the backup route. Each is answered 414 from its request line, never reaches the
// runtime (whose string walks cost minutes on such text), and the game takes its steps: each
// answer comes in fewer steps than reading the line would take, and the game takes 30 more
// steps after it before the guard's deadline.
TEST_F(HttpdAttackE2e, HalfAMegabyteOfRequestTextIsAnsweredWhileTheGameSteps)
{
    struct Probe
    {
        const char *from;
        std::string uri;
        std::string answer;
        long steps = -1; // between the request's start and its answer
        bool stepped_after = false;
    };
    const std::string uris[] = { "/x?" + std::string(500000, '&'), [] {
                                    std::string t;
                                    while (t.size() < 512000) {
                                        t += "/tessar/";
                                    }
                                    return t + "x.rb";
                                }(),
                                 std::string(510000, '/') + "\xE9.rb" };
    std::vector<Probe> probes;
    for (const char *from : { "127.0.0.1", "127.0.0.2" }) {
        for (const std::string &uri : uris) {
            probes.push_back({ from, uri, "", -1, false });
        }
    }
    long handed_before = -1, handed_after = -1, longest_ms = 0;
    E2eOptions o = options();
    o.timeout_s = 200;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!serving(pid, r)) {
            return;
        }
        handed_before = game_ticks(r).handed;
        for (Probe &p : probes) {
            long start = game_ticks(r).tick;
            int s = client_connect_from(p.from, (uint16_t)port);
            if (s < 0) {
                continue;
            }
            p.answer = client_exchange(s, "GET " + p.uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 60000);
            p.steps = game_ticks(r).tick - start;
            p.stepped_after = e2e_wait_for_ticks(r, game_ticks(r).tick + 30, 60000);
        }
        GameTicks t = game_ticks(r);
        handed_after = t.handed;
        longest_ms = t.longest_ms;
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    for (const Probe &p : probes) {
        std::string name = std::string(p.from) + " " + p.uri.substr(0, 24) + "...";
        EXPECT_EQ(p.answer.substr(0, 23), "HTTP/1.0 414 sad face\r\n") << name;
        EXPECT_GE(p.steps, 0) << name;
        // The server reads a head at most 1 KiB a poll and polls once a step: reading such a line
        // to its end before answering would take 500 steps. Answered from its first 4 KiB, it
        // takes a few dozen, more when the sender is slowed too and this look comes late.
        EXPECT_LE(p.steps, 400) << name << ": steps from the request to its answer";
        EXPECT_TRUE(p.stepped_after) << name << ": the game stood still after the answer";
        RecordProperty("steps_" + std::to_string(&p - probes.data()), std::to_string(p.steps));
    }
    EXPECT_EQ(handed_after, handed_before) << "none reached the runtime";
    RecordProperty("longest_step_gap_ms", std::to_string(longest_ms));
}

// 48 peers on another address, as many as the server lets other machines hold, each sending
// heads of 73,000 short lines (510 KB) one after another: each is refused 403 from its request
// line (or turned away at the door while the other machines' slots are full), the rest of its
// bytes read and dropped (at most 64 KiB a connection a poll), none reaches the runtime, and the
// game steps on under the attack. Windows with and without it take turns and the steps of each
// are recorded, never compared: the attackers' own threads share the machine with the game, so
// how many steps a window holds says as much about the machine as about the server.
TEST_F(HttpdAttackE2e, FortyEightPeersSendingHugeHeadsAreRefusedFromTheirLineWhileTheGameSteps)
{
    // Windows long enough for a head read at the pace of a request that is let in (a few KiB a
    // step) to arrive whole within one.
    const int peers = 48, rounds = 3;
    const auto window = std::chrono::milliseconds(5000);
    // Names of their own: in a Hash each would be an entry.
    std::string head = "GET / HTTP/1.0\r\n";
    for (int n = 0; head.size() < 510000; n++) {
        char line[16];
        snprintf(line, sizeof line, "%x:\r\n", n);
        head += line;
    }
    head += "\r\n";
    long quiet_steps = 0, attack_steps = 0, handed_before = -1, handed_after = -1, longest_ms = 0;
    std::atomic<int> refused{ 0 }, turned_away{ 0 }, other{ 0 }, in_flight{ 0 };
    std::atomic<bool> attacking{ false }, done{ false };
    auto attacker = [&] {
        while (!done) {
            if (!attacking) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            in_flight++;
            int s = client_connect_from("127.0.0.2", (uint16_t)port);
            if (s >= 0) {
                std::string answer = client_exchange(s, head, 10000);
                (answer.empty() ? turned_away : answer.rfind("HTTP/1.0 403 ", 0) == 0 ? refused : other)++;
            }
            in_flight--;
        }
    };
    E2eOptions o = options();
    o.timeout_s = 200;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!serving(pid, r)) {
            return;
        }
        handed_before = game_ticks(r).handed;
        std::vector<std::thread> attackers;
        for (int i = 0; i < peers; i++) {
            attackers.emplace_back(attacker);
        }
        auto steps_over_window = [&] {
            long start = game_ticks(r).tick;
            std::this_thread::sleep_for(window);
            return game_ticks(r).tick - start;
        };
        for (int round = 0; round < rounds; round++) {
            quiet_steps += steps_over_window();
            attacking = true;
            attack_steps += steps_over_window();
            attacking = false;
            while (in_flight > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        done = true;
        for (std::thread &t : attackers) {
            t.join();
        }
        GameTicks t = game_ticks(r);
        handed_after = t.handed;
        longest_ms = t.longest_ms;
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    RecordProperty("quiet_steps", std::to_string(quiet_steps));
    RecordProperty("attack_steps", std::to_string(attack_steps));
    RecordProperty("refused", std::to_string(refused));
    RecordProperty("turned_away", std::to_string(turned_away));
    RecordProperty("longest_step_gap_ms", std::to_string(longest_ms));
    EXPECT_GE(refused, peers) << "every peer was answered at least once";
    EXPECT_EQ(other, 0) << "answers other than 403";
    EXPECT_EQ(handed_after, handed_before) << "none reached the runtime";
    EXPECT_GT(quiet_steps, 0);
    EXPECT_GT(attack_steps, 0) << "the game stood still under the attack";
}

// A page of another site can open as many connections to this machine as it likes (a browser
// sends every *.localhost name to loopback and holds each name to six), each a 510 KB POST
// that no route takes: through a name of its own (a Host that is not this machine), of a type
// the log route refuses, or to the index, which takes no body. 64 such peers, as many as the
// server holds, each posting again the moment it is answered, while the developer asks the
// server for the boot time 8 times at once, as a page with its pictures does: each of those is
// answered, since every attacking request is answered from its head and its body dropped fast
// instead of read at a kibibyte a step, and the server takes every waiting connect while a
// slot is free and leaves the rest queued, so the developer's connects are neither dropped by
// the system nor closed unheard. Counts, not times.
TEST_F(HttpdAttackE2e, APageHoldingEverySlotWithBodiesNoRouteTakesLeavesTheDeveloperServed)
{
    const int peers = 64, asks = 8;
    const std::string body(510000, 'b');
    auto attack = [&](int i) {
        std::string p = std::to_string(port);
        switch (i % 3) {
        case 0:
            return "POST /tessar/log/ HTTP/1.1\r\nHost: a" + std::to_string(i) + ".localhost:" + p +
                   "\r\nContent-Type: text/plain\r\nContent-Length: 510000\r\n\r\n" + body;
        case 1:
            return "POST /tessar/log/ HTTP/1.1\r\nHost: localhost:" + p +
                   "\r\nContent-Type: text/plain\r\nContent-Length: 510000\r\n\r\n" + body;
        default:
            return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                   "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 510000\r\n\r\n" + body;
        }
    };
    std::atomic<int> refused{ 0 }, answered{ 0 }, turned_away{ 0 };
    std::atomic<bool> done{ false };
    std::atomic<int> served{ 0 }, dropped{ 0 };
    long handed_before = -1, handed_after = -1;
    E2eOptions o = options();
    o.timeout_s = 200;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!serving(pid, r)) {
            return;
        }
        handed_before = game_ticks(r).handed;
        std::vector<std::thread> attackers;
        for (int i = 0; i < peers; i++) {
            attackers.emplace_back([&, i] {
                std::string request = attack(i);
                while (!done) {
                    int s = client_connect("127.0.0.1", (uint16_t)port);
                    if (s < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        continue;
                    }
                    std::string answer = client_exchange(s, request, 10000);
                    (answer.empty()                             ? turned_away
                     : answer.rfind("HTTP/1.0 403 ", 0) == 0 ? refused
                                                               : answered)++;
                }
            });
        }
        // Every slot taken before the developer asks, as a page does, all at once.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<std::thread> developer;
        for (int i = 0; i < asks; i++) {
            developer.emplace_back([&] { (ask_boot_time(20000).rfind("HTTP/1.0 200 ", 0) == 0 ? served : dropped)++; });
        }
        for (std::thread &t : developer) {
            t.join();
        }
        done = true;
        for (std::thread &t : attackers) {
            t.join();
        }
        handed_after = game_ticks(r).handed;
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    RecordProperty("developer_requests_dropped", std::to_string(dropped.load()));
    RecordProperty("attacks_refused", std::to_string(refused));
    RecordProperty("attacks_answered", std::to_string(answered));
    RecordProperty("attacks_turned_away", std::to_string(turned_away));
    fprintf(stderr, "developer: %d of %d served; attacks: %d refused, %d answered, %d turned away\n", served.load(), asks,
            refused.load(), answered.load(), turned_away.load());
    EXPECT_EQ(served, asks) << dropped.load() << " of the developer's requests dropped";
    EXPECT_GE(refused, peers / 3) << "the foreign names were refused";
    EXPECT_GE(handed_after - handed_before, asks) << "the developer's requests reached the runtime";
}

// The same page posting its 510 KB bodies to a path of the game's instead ("/x", which a game's
// route may read, so the server reads it, at about 1 KiB a step: 500 steps a body), again from
// 64 peers that post again the moment they are answered. Such bodies share 48 slots with other
// machines, and the page's posts past them are answered 503 from their head, so the developer's
// requests, asked one after another once the page holds every slot, are each answered within
// a few dozen steps where they waited for a body to end (hundreds). Steps are counted; the
// times are recorded, never compared.
TEST_F(HttpdAttackE2e, APageHoldingEverySlotWithBodiesForAGamesPathLeavesTheDeveloperAnsweredInAFewSteps)
{
    const int peers = 64, asks = 8;
    const std::string body(510000, 'b');
    std::atomic<int> busy{ 0 }, not_found{ 0 }, other{ 0 };
    std::atomic<bool> done{ false };
    std::vector<long> steps, ms;
    std::vector<std::string> answers;
    E2eOptions o = options();
    o.timeout_s = 200;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!serving(pid, r)) {
            return;
        }
        std::string request = "POST /x HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nContent-Type: text/plain\r\nContent-Length: 510000\r\n\r\n" + body;
        std::vector<std::thread> page;
        for (int i = 0; i < peers; i++) {
            page.emplace_back([&] {
                while (!done) {
                    int s = client_connect("127.0.0.1", (uint16_t)port);
                    if (s < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        continue;
                    }
                    std::string answer = client_exchange(s, request, 30000);
                    (answer.rfind("HTTP/1.0 503 ", 0) == 0   ? busy
                     : answer.rfind("HTTP/1.0 404 ", 0) == 0 ? not_found
                                                             : other)++;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // every slot taken, as a page does at once
        for (int i = 0; i < asks; i++) {
            long start = game_ticks(r).tick;
            auto t0 = std::chrono::steady_clock::now();
            std::string got = ask_boot_time(30000);
            steps.push_back(game_ticks(r).tick - start);
            ms.push_back((long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                             .count());
            answers.push_back(got.substr(0, 13));
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        done = true;
        for (std::thread &t : page) {
            t.join();
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    std::string steps_text, ms_text;
    for (size_t i = 0; i < steps.size(); i++) {
        steps_text += (i ? " " : "") + std::to_string(steps[i]);
        ms_text += (i ? " " : "") + std::to_string(ms[i]);
    }
    RecordProperty("developer_steps", steps_text);
    RecordProperty("developer_ms", ms_text);
    fprintf(stderr, "developer's asks: steps %s; ms %s; the page's posts: %d answered 503, %d answered 404, %d other\n",
            steps_text.c_str(), ms_text.c_str(), busy.load(), not_found.load(), other.load());
    ASSERT_EQ(answers.size(), (size_t)asks) << "the game ran and served";
    for (int i = 0; i < asks; i++) {
        EXPECT_EQ(answers[i], "HTTP/1.0 200 ") << "ask " << i;
        // A body of the page takes 500 steps to read; a developer's request waiting for one to end
        // waits hundreds. Through the slots the page can't hold it waits for a few of its 503s.
        EXPECT_LE(steps[i], 120) << "ask " << i << ": steps from the connect to the answer";
    }
    EXPECT_GT(busy, 0) << "the page's posts past the share were answered 503";
    EXPECT_EQ(other, 0) << "answers other than 503 and 404";
}
