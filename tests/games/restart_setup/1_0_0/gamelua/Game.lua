function Start(
  -- cut off: an extracted copy damaged on the device
