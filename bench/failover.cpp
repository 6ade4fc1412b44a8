// failover_ms: from the kill -9 of one of three instances behind HAProxy
// (scripts/cluster) to the first request another answers through the
// balancer, as tests/server/cluster_failover.py measures it under load.
//
// Usage: bench_failover

#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    std::string command = std::string("python3 '") + PROJECT_SOURCE_DIR + "/tests/server/cluster_failover.py' '"
                        + GAMESERVER_BINARY + "' --figure";
    int status = std::system(command.c_str());
    if (status != 0) {
        std::fprintf(stderr, "bench_failover: the failover run did not pass (PostgreSQL and HAProxy are needed)\n");
        return 1;
    }
    return 0;
}
