# Sourced, not run: start_private_pulse DIR starts a PulseAudio server of its
# own with a null sink as the default sink, listening on DIR/native, exports
# PULSE_SERVER for it and sets pulse_pid. Its log goes to DIR/pulse.log.
start_private_pulse() {
  local dir=$1
  mkdir -p "$dir"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
    --system=no --disable-shm=yes -n \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=zirko_null sink_properties=device.description=ZirkoNull" \
    >"$dir/pulse.log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink zirko_null >/dev/null 2>&1 || true
}
