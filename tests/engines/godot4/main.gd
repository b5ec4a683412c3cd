# For each resource of the list, loaded at run time as a game loads one it
# was given: its sheet made an ImageTexture that takes the sheet's path,
# then the .tres; what Godot read of it (each animation's name, loop flag,
# speed, and its frames' durations and regions, and whether each frame is
# an AtlasTexture of the sheet) handed to the page as JSON.
extends Node

func _ready() -> void:
	var jobs: Array = JSON.parse_string(FileAccess.get_file_as_string("res://list.json"))
	for i in jobs.size():
		JavaScriptBridge.eval("window.godotSay(%d, %s)" % [i, JSON.stringify(JSON.stringify(read(jobs[i])))])
	JavaScriptBridge.eval("window.godotFinished()")

func read(job: Dictionary) -> Array:
	var image := Image.new()
	image.load_png_from_buffer(FileAccess.get_file_as_bytes("res://" + job.sheet))
	var sheet := ImageTexture.create_from_image(image)
	sheet.take_over_path("res://" + job.sheet)
	var frames: SpriteFrames = load("res://" + job.resource)
	var animations := []
	for name in frames.get_animation_names():
		var read_frames := []
		for i in frames.get_frame_count(name):
			var texture := frames.get_frame_texture(name, i)
			var atlas := texture as AtlasTexture
			read_frames.append({ "duration": frames.get_frame_duration(name, i),
				"region": [atlas.region.position.x, atlas.region.position.y, atlas.region.size.x, atlas.region.size.y] if atlas else [],
				"of_sheet": atlas != null and atlas.atlas == sheet })
		animations.append({ "name": String(name), "loop": frames.get_animation_loop(name),
			"speed": frames.get_animation_speed(name), "frames": read_frames })
	return animations
