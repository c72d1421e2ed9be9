#!/usr/bin/env python3
"""What mido, a MIDI library in wide use, reads in each MIDI file given:
the facts that the page's inspector shows, as JSON, one object a file."""
import json
import sys

import mido


def first(track_list, kind):
    for track in track_list:
        for message in track:
            if message.type == kind:
                return message
    return None


def facts(path):
    song = mido.MidiFile(path)
    tempo = first(song.tracks, 'set_tempo')
    signature = first(song.tracks, 'time_signature')
    tracks = []
    for track in song.tracks:
        name = next((m.name for m in track if m.type == 'track_name'), '')
        notes = sum(1 for m in track if m.type == 'note_on' and m.velocity > 0)
        tracks.append({'name': name.strip(' \0'), 'notes': notes})
    return {
        'format': song.type,
        'division': song.ticks_per_beat,
        'tracks': tracks,
        'seconds': song.length,
        'tempo': mido.tempo2bpm(tempo.tempo) if tempo else 120,
        'timeSignature': (f'{signature.numerator}/{signature.denominator}'
                          if signature else '4/4'),
    }


json.dump([facts(path) for path in sys.argv[1:]], sys.stdout)
