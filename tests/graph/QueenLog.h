// The queen and controller messages of a drag as text, for the queen and graph window tests.
#pragma once

#include "graph/GraphMessages.h"

#include <sstream>
#include <string>

namespace graphtest {

using namespace MGraph1;

// Every queen and controller message as text: "begin;", "changed 1 (5,500)(5,500) (6,500)(6,500);" (committed
// twice, live twice), "end 1 (6,500)(6,500)(6,500)(6,500);", "done;".
struct Listener : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        auto point = [](GraphPoint p) {
            std::ostringstream s;
            s << '(' << p.x << ',' << p.y << ')';
            return s.str();
        };
        if (dynamic_cast<const MessageQueenControllerTrackBegin*>(m))
            log += "begin;";
        else if (dynamic_cast<const MessageQueenControllerTrackEnd*>(m))
            log += "done;";
        else if (auto* c = dynamic_cast<const MessageQueenChanged*>(m))
            log += "changed " + std::to_string(c->sourceId) + ' ' + point(c->committed) + point(c->committedAgain) +
                   ' ' + point(c->live) + point(c->liveAgain) + ';';
        else if (auto* e = dynamic_cast<const MessageQueenTrackEnd*>(m))
            log += "end " + std::to_string(e->sourceId) + ' ' + point(e->committed) + point(e->committedAgain) +
                   point(e->live) + point(e->liveAgain) + ';';
        return false;
    }
    std::string log;
};

} // namespace graphtest
