// The network families. "http" needs nothing here: the dispatcher answers its statements
// with no value itself.
#include "host/qt_host.h"

namespace vyr::gui {

void install_inet_family(QtHost& h);
void install_ftp_family(QtHost& h);
void install_udp_family(QtHost& h);

void install_net_families(QtHost& h) {
    install_inet_family(h);
    install_ftp_family(h);
    install_udp_family(h);
}

}  // namespace vyr::gui
