#pragma once
// The control's embedded network object, used for library calls that need no
// connection. Until the network library is bound it holds nothing.
struct vornnet_msg_t;

class CNetworkObjectLink {
 public:
  virtual ~CNetworkObjectLink() = default;
  // Returns a message to the library; called exactly once per message. The
  // null object receives none.
  virtual void FreeMessage(vornnet_msg_t* message) { (void)message; }
};
