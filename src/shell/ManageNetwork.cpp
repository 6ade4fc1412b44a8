/*
 * The return flag works once: clearing it makes later enables do nothing until it is set again.
 */
#include "shell/ManageNetwork.h"

#include "platform/Node.h"

void ManageNetwork::OnEnable() {
    if (!homeFromRummy || !*homeFromRummy) return;
    if (CANVUS) CANVUS->SetActive(true);
    if (LOADING) LOADING->SetActive(false);
    *homeFromRummy = false;
}
