// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/inst_session.h"

#include "instrument/inst.h"
#include "links/transport.h"

InstSession::InstSession(std::shared_ptr<vekInst> inst) : inst_(std::move(inst)) {
  if (inst_->Transport().OwnConnection()) {
    own_queue_ = std::make_unique<ExchangeQueue>(inst_->tcp ? "tcp " + inst_->ip_address : "logger link");
    queue_ = own_queue_.get();
  } else {
    queue_ = serial_queue;
  }
}

InstSession::~InstSession() { Close(); }

void InstSession::Post(Job job) {
  if (closed_ || !queue_) return;
  ++*pending_;
  queue_->Post(
      [inst = inst_, job = std::move(job), pending = pending_](const JobContext& context) {
        if (!context.Cancelled()) {
          job(*inst, context);
          // What the job changed reaches the readers in one step, when it ends.
          inst->PublishSnapshot();
        }
        --*pending;
      },
      cancel_);
}

void InstSession::Close() {
  if (closed_) return;
  closed_ = true;
  cancel_->Cancel();
  if (!queue_) return;
  // The link closes on its own thread, after whatever job is still under way.
  queue_->Post([inst = inst_](const JobContext&) { inst->Transport().CloseInst(); });
  inst_.reset();
  // A link of its own ends once it has closed; the serial line goes on for the others.
  if (own_queue_) ExchangeQueue::Retire(std::move(own_queue_));
}
