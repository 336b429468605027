/*
 * Gives the checkout tests one fixed post, parsed anew from literal JSON on each call, so a test
 * may change its copy freely.
 */
#pragma once

#include "data/json_readers.h"

namespace zp::test {

// The post of the checkout's examples, as the backend sends it.
inline Json checkoutPostJson()
{
    // Plan 4 has a zero price and leaves out the three counts that plan 3 has, so readers meet
    // both shapes.
    return Json::parse(R"({"id":7,"slug":"so","name":"Section Officer","description":"",
        "level":"Officer","commission":"Central","interview_only":false,"has_discussion":true,
        "contents":[{"key":"practical","label":"Practical"},{"key":"interview","label":"Interview"}],
        "plans":[{"id":3,"name":"Full prep","price_npr":1500,"practicals":2,"discussions":0,
                  "interviews":1},{"id":4,"name":"Free trial","price_npr":0}],
        "topups":[{"kind":"interview","price_npr":300,"min_qty":3},
                  {"kind":"practical","price_npr":150,"min_qty":5}],
        "gateways":["esewa","khalti","manual"],"you":{"holding":false}})");
}

} // namespace zp::test
