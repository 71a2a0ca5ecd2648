Requests today: @COUNT   Bytes sent: @BYTES
